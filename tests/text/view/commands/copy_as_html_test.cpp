// copy_as_html byte for byte: the div, a span per styled run, palette words coloured as on
// screen, tabs as non-breaking spaces, escaping, several regions, and a face that cannot break out
// of its attribute.
#include "core/memory/hash.h"
#include "platform/px_headless_clipboard.h"
#include "text/syntax/schemes/selector_styler.h"
#include "text/view/clipboard/view_to_html.h"
#include "text/view/render/palette_colour.h"
#include "text/view/support/editing_script.h"
#include "text/view/support/scheme_colors.h"

#include <gtest/gtest.h>

namespace {

using test_support::editing_fixture;

using test_support::rgb;

// Only the foreground is set; the remaining fields keep their defaults. Callers add a background
// or font styles themselves, and each caller that sets a font style also sets font_style_set.
rule_style coloured(uint32_t v) {
    rule_style s;
    s.foreground = rgb(v);
    return s;
}

// Words black on white; numbers red and bold; line comments grey, italic, on a pale background;
// strings with a squiggly underline; the tentative mark glowing.
struct html_fixture : editing_fixture {
    // The styler is built from this scheme, so a test that puts another scheme here has to build
    // view->styler again as well.
    SP<SelectorStyler> scheme = make_sp<SelectorStyler>();

    html_fixture() {
        rule_style words = coloured(0x000000);
        scheme->add_rule("source", words);
        rule_style number = coloured(0xff0000);
        number.bold = 1;
        number.font_style_set = 1;
        scheme->add_rule("constant.numeric", number);
        rule_style comment = coloured(0x808080);
        comment.italic = 1;
        comment.font_style_set = 1;
        comment.background = rgb(0xeeeeee);
        scheme->add_rule("comment", comment);
        // The same black as the global foreground, so the squiggly case expects a span with
        // text-decoration and no color in it. The glow rule below relies on this too.
        rule_style string = coloured(0x000000);
        string.underline = underline_kind::squiggly;
        string.font_style_set = 1;
        scheme->add_rule("string", string);
        rule_style mark = coloured(0x000000);
        mark.glow = 1;
        mark.font_style_set = 1;
        scheme->add_rule("meta.tentative", mark);
        view->styler = make_sp<Styler>(scheme);
        // These match the colour of the "source" rule and the white page. A run that differs from
        // them in nothing comes out bare, which is why "ab cd" has no span.
        view->settings_record.globals.foreground = rgb(0x000000);
        view->settings_record.globals.background = rgb(0xffffff);
        buffer->settings.tab_size = 4;
    }

    // Loads the marked text, runs the command, with args after a blank when there are any, and
    // returns the text/html flavour of the headless system clipboard.
    std::string html(const std::string& marked, const std::string& args = "") {
        px_headless_clipboard_clear();
        load(marked);
        EXPECT_TRUE(run(args.empty() ? "copy_as_html" : "copy_as_html " + args));
        return px_headless_clipboard_data(px_clipboard_t::system, "text/html").value_or("<none>");
    }
};

TEST(copy_as_html, spans_carry_colour_background_and_font_styles) {
    html_fixture f;
    struct html_case {
        const char* name;
        const char* marked;
        const char* html;
    };
    // Spans follow the styled runs and are not merged: "// " and "note" have the same style and
    // still get a span each. A part of a run, or two regions side by side, brings over just the
    // selected characters, with nothing put between regions.
    const html_case cases[] = {
        {"plain words need no span", "[ab cd]", "ab cd"},
        {"colour and bold", "[x 12]", "x <span style=\"color:#ff0000;font-weight:bold;\">12</span>"},
        {"a span per run: background and italic", "[// note]",
         "<span style=\"color:#808080;background-color:#eeeeee;font-style:italic;\">// </span>"
         "<span style=\"color:#808080;background-color:#eeeeee;font-style:italic;\">note</span>"},
        {"a squiggly underline", "[`s`]",
         "<span style=\"text-decoration:underline;text-decoration-style:wavy;\">`</span>"
         "<span style=\"text-decoration:underline;text-decoration-style:wavy;\">s`</span>"},
        {"glow alone", "[a ?<]", "a <span style=\"text-shadow:0 0 .5em #000000;\">?&lt;</span>"},
        {"carets take their lines, line feeds as <br>", "a|b\nc", "ab<br>"},
        {"& and < escaped, > and quotes not", "[a&b<c>d\"e']", "a&amp;b&lt;c>d\"e'"},
        {"two regions with nothing between", "[ab] x [cd]", "abcd"},
        {"part of a run", "a[bc]d", "bc"},
        {"a tab without zarirevu stays a tab", "[a\tb]", "a\tb"},
    };
    // One fixture serves every row, since html() clears the clipboard and loads new text each
    // time.
    for (const html_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.html(c.marked), c.html);
    }
}

TEST(copy_as_html, zarirevu_spaces_and_tab_stops_carry_over_regions) {
    html_fixture f;
    // Tab stops are 4 apart, so a tab at column 2 becomes two non-breaking spaces; the plain blank
    // between c and d becomes one.
    EXPECT_EQ(f.html("[ab\tc d]", R"({"zarirevu": true})"), "ab&nbsp;&nbsp;c&nbsp;d") << "a tab at column 2";
    // The column counts copied text, not the place in the buffer. After "a" it is 1, so the tab
    // takes three spaces to reach 4; in the buffer the same tab sits at column 3 and would take
    // one.
    EXPECT_EQ(f.html("[a]b [\tc]", R"({"zarirevu": true})"), "a&nbsp;&nbsp;&nbsp;c")
        << "the column runs on from the first region";
    EXPECT_EQ(f.html("[a\n\tb]", R"({"zarirevu": true})"), "a<br>&nbsp;&nbsp;&nbsp;&nbsp;b")
        << "a line feed starts the column again";
}

TEST(copy_as_html, the_enclosing_div_and_its_font_options) {
    html_fixture f;
    // The face holds quotes, < and &, and lands inside a double-quoted attribute. There a quote
    // must become &quot;, or it would end the attribute early, though quotes in copied text stay
    // as they are.
    f.set("font_face", value("Mono \"Q\" <&>"));
    f.set("font_size", value(12.0));
    // Wrapping chooses between pre-wrap here and pre further down; both keep blanks and line feeds
    // as they are in the text.
    f.view->settings_record.layout.word_wrap = true;
    f.view->settings_record.globals.foreground = rgb(0x000000);
    f.view->settings_record.globals.background = rgb(0xffffff);
    EXPECT_EQ(f.html("[x]", R"({"enclosing_tags": true})"),
              "<div style=\"white-space:pre-wrap;font-size:12.000000px;"
              "font-family:Mono &quot;Q&quot; &lt;&amp;>;color:#000000;background-color:#ffffff;"
              "-moz-tab-size:4;tab-size:4;\">x</div>");
    f.view->settings_record.layout.word_wrap = false;
    // Switching the font options off drops just their two declarations. The colours and the tab
    // size stay in the div.
    EXPECT_EQ(f.html("[x]", R"({"enclosing_tags": true, "font_size": false, "font_family": false})"),
              "<div style=\"white-space:pre;color:#000000;background-color:#ffffff;"
              "-moz-tab-size:4;tab-size:4;\">x</div>");
    EXPECT_EQ(f.html("[x]", R"({"font_size": false, "font_family": false})"), "x")
        << "without the div the font options do nothing";
}

TEST(copy_as_html, a_palette_word_takes_the_colour_the_screen_gives_it) {
    html_fixture f;
    SP<foreground_palette> palette = make_sp<foreground_palette>();
    // Gives each entry its own colour, so picking a wrong one shows. Entry 1 adds 0x010203; entry
    // 255 adds 0x010100fd, whose carry into the top byte disappears in the ff already there.
    for (int i = 0; i < 256; ++i)
        palette->entries[i] = rgba8{0xff000000u | uint32_t(i) * 0x010203u};
    rule_style words = coloured(0x000000);
    words.palette = palette;
    // The fixture's styler was made from the old scheme, so both are replaced. The new scheme has
    // the one rule, whose palette has to win over its black foreground.
    f.scheme = make_sp<SelectorStyler>();
    f.scheme->add_rule("source", words);
    f.view->styler = make_sp<Styler>(f.scheme);
    // Asking the function the test compares against, rather than writing a literal, ties the HTML
    // to the screen's answer and not to one particular palette entry.
    const rgba8 on_screen = palette_colour(*palette, u32_range(std::u32string(U"alpha")));
    char expected[80];
    std::snprintf(expected, sizeof expected, "<span style=\"color:#%02x%02x%02x;\">alpha</span>",
                  on_screen.red(), on_screen.green(), on_screen.blue());
    EXPECT_EQ(f.html("[alpha]"), expected);
    // The blank after a word may sit in the word's run; the colour must not change with it.
    const std::string both = f.html("[alpha alpha]");
    // 27 characters reach from "<span" through the semicolon after the six hex digits. Stopping
    // before the word lets a run such as "alpha " match too.
    const std::string colour = std::string(expected).substr(0, 27);
    size_t seen = 0;
    // Stepping on by one character finds the next match; find returns npos after the last one and
    // ends the loop.
    for (size_t at = both.find(colour); at != std::string::npos; at = both.find(colour, at + 1))
        ++seen;
    EXPECT_EQ(seen, 2u) << both;
}

} // namespace
