// apply_view_settings against scripted fonts: font slots and their messages, sizes, widths, and
// the words of the drawing keys.
#include "text/buffer/view/view_settings.h"

#include "core/json/json_value.h"
#include "text/buffer/support/scripted_fonts.h"
#include "text/storage/lexing/syntax_lexer.h"
#include "text/syntax/schemes/styler_manager.h"
#include "tools/support/log_capture.h"
#include "ui/resources/settings/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using L = layout_settings;

// Scopes come from a fixed table, so "auto" word wrap can be tested without loading syntaxes. Any
// other path gives an empty scope, and no syntax object is ever returned.
struct fixed_syntaxes : view_syntax_source {
    std::string scope_for_path(const std::string& path) override {
        return path == "Code.syntax" ? "source.code" : path == "Prose.syntax" ? "text.prose" : "";
    }
    SP<Syntax> get_syntax(const std::string&) override { return nullptr; }
};

// One record and one set of values live through several calls of apply, which lets a test see what
// is kept, reset or reported again. fonts must be declared before record, because the record's
// initializer takes its address and uses it at once.
struct settings_fixture {
    scripted_font_factory fonts;
    fixed_syntaxes syntaxes;
    SP<settings> values = make_sp<settings>();
    view_settings record{&fonts};

    void set(const char* key, value v) { values->set(key, std::move(v)); }
    void apply() { apply_view_settings(record, values, &syntaxes, nullptr); }
    UnicodeFont* slot(int i) const { return record.layout.fonts[size_t(i)]; }
};

value word_list(std::vector<const char*> words) {
    value::array out;
    for (const char* w : words)
        out.emplace_back(w);
    return value(std::move(out));
}

// The text starts with the quote that closes the face name, so callers join it straight after the
// bare name.
const char* const not_monospace_suffix =
    "\" is not monospace, disabling bold and italic to prevent text reflow";

} // namespace

TEST(view_settings, constructor_puts_the_null_font_in_every_slot) {
    scripted_font_factory fonts;
    view_settings record(&fonts);
    // find looks the font up by name, size and option bits, so the same values the constructor
    // asked for must be given here.
    UnicodeFont* null_font = fonts.find("#Null", 10, 0);
    ASSERT_NE(null_font, nullptr);
    EXPECT_EQ(record.layout.base_font, null_font);
    for (UnicodeFont* f : record.layout.fonts)
        EXPECT_EQ(f, null_font);
    // A null factory is allowed and leaves the base font null.
    view_settings without(nullptr);
    EXPECT_EQ(without.layout.base_font, nullptr);
}

// Each row is checked through the font that was asked for: the base font must be the one the
// factory knows under exactly this size and these bits.
TEST(view_settings, font_request_sizes_and_option_bits) {
    struct row {
        std::function<void(settings_fixture&)> setup;
        float size;
        uint32_t bits;
    };
    const uint32_t bidi = 0x10000000;
    // Sizes are held between 2 and 128. Each known option word adds its bit and the unknown
    // "wobbly" adds none. For Unicode white space, "all" includes the bit that "punctuation" sets.
    // The bidi bit is on unless its key turns it off, so it appears in nearly every row.
    const std::vector<row> rows = {
        {[](settings_fixture&) {}, 10, bidi},
        {[](settings_fixture& f) { f.set("font_size", 1); }, 2, bidi},
        {[](settings_fixture& f) { f.set("font_size", 200.0); }, 128, bidi},
        {[](settings_fixture& f) {
             f.set("font_options", word_list({"gray_antialias", "ss02", "wobbly"}));
         },
         10, bidi | 0x4 | 0x10000},
        {[](settings_fixture& f) { f.set("password", true); }, 10, bidi | 0x2000000},
        {[](settings_fixture& f) { f.set("draw_unicode_white_space", "punctuation"); }, 10, bidi | 0x4000000},
        {[](settings_fixture& f) { f.set("draw_unicode_white_space", "all"); }, 10, bidi | 0xC000000},
        {[](settings_fixture& f) { f.set("draw_unicode_bidi", false); }, 10, 0},
        {[](settings_fixture& f) { f.set("control_character_style", "names"); }, 10, bidi | 0x20000000},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        settings_fixture f;
        f.set("font_face", "Grid Mono");
        // The row's setup comes after the face and before apply, since settings take effect only
        // when they are applied.
        rows[i].setup(f);
        f.apply();
        EXPECT_EQ(f.record.layout.base_font, f.fonts.find("Grid Mono", rows[i].size, rows[i].bits))
            << "row " << i;
        EXPECT_EQ(f.slot(L::regular), f.record.layout.base_font) << "row " << i;
    }
}

TEST(view_settings, a_proportional_face_uses_its_regular_font_and_is_reported_once) {
    test_support::log_capture log;
    settings_fixture first;
    // Every font from this script is proportional, whatever face or style is asked for.
    first.fonts.script = [](const std::string&, uint32_t) {
        font_script s;
        s.monospace = false;
        return s;
    };
    first.set("font_face", "Airy Sans");
    first.apply();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(first.slot(i), first.record.layout.base_font);
    // Applying again to the same record must not repeat the message.
    first.apply();
    // The second fixture has its own record and fonts, yet the message still appears once. The
    // memory of reported faces therefore outlives a record, and a test that expects a message
    // needs a face name no earlier test has had reported.
    settings_fixture second;
    second.fonts.script = first.fonts.script;
    second.set("font_face", "Airy Sans");
    second.apply();
    EXPECT_EQ(log.count_starting_with("font face \"Airy Sans\""), 1);
    EXPECT_TRUE(log.contains(std::string("font face \"Airy Sans") + not_monospace_suffix));

    // Hash-named faces and "system" are never reported.
    for (const char* face : {"#Private", "system"}) {
        settings_fixture f;
        f.fonts.script = first.fonts.script;
        f.set("font_face", face);
        f.apply();
        EXPECT_EQ(log.count_starting_with(std::string("font face \"") + face), 0) << face;
    }
}

// A style wider than regular is replaced by the nearest one that fits, so text keeps its columns
// when its style changes. The glow slots follow the same choice as the plain ones.
TEST(view_settings, styles_of_a_different_width_fall_back_and_are_reported_once_per_face) {
    // Scripted 'm' widths: regular 7; each row widens some of bold, italic and bold italic.
    struct row {
        // These flags say which styles the script makes wide; word is the style named in the
        // expected message, or null when no message is due.
        const char* face;
        bool bold, italic, bold_italic;
        const char* word;
        // Which font each of the eight slots ends with, as the bits it was made with.
        std::array<uint32_t, 8> slot_bits;
    };
    // Bold falls back to regular and italic to regular. Bold italic drops the part that is wide:
    // with bold wide it becomes italic (0x10), with italic wide it becomes bold (0x1), and with
    // only itself wide it also becomes bold. When all three are wide, it ends as regular. Bold
    // italic of regular width is kept even if bold alone is wide.
    const std::vector<row> rows = {
        {"Even Mono", false, false, false, nullptr, {0, 0x1, 0x10, 0x11, 0x100, 0x101, 0x110, 0x111}},
        {"Bold Wide", true, false, false, "bold", {0, 0, 0x10, 0x11, 0x100, 0x100, 0x110, 0x111}},
        {"Bold Both Wide", true, false, true, "bold", {0, 0, 0x10, 0x10, 0x100, 0x100, 0x110, 0x110}},
        {"Italic Wide", false, true, false, "italic", {0, 0x1, 0, 0x11, 0x100, 0x101, 0x100, 0x111}},
        {"Italic Both Wide", false, true, true, "italic", {0, 0x1, 0, 0x1, 0x100, 0x101, 0x100, 0x101}},
        {"Only Bold Italic",
         false,
         false,
         true,
         "italic bold",
         {0, 0x1, 0x10, 0x1, 0x100, 0x101, 0x110, 0x101}},
        {"All Wide", true, true, true, "bold and italic", {0, 0, 0, 0, 0x100, 0x100, 0x100, 0x100}},
    };
    test_support::log_capture log;
    for (const row& r : rows) {
        settings_fixture f;
        // Capturing the row by reference works because the fixture holding this script ends within
        // the same loop pass.
        f.fonts.script = [&r](const std::string&, uint32_t bits) {
            font_script s;
            // The mask drops the glow bit, so a glow font is as wide as its plain style.
            const uint32_t style = bits & 0x11;
            if ((style == 0x1 && r.bold) || (style == 0x10 && r.italic) || (style == 0x11 && r.bold_italic))
                s.m_advance = 8;
            return s;
        };
        f.set("font_face", r.face);
        // With bidi on, each request would carry one more bit and the lookups by slot_bits would
        // not match.
        f.set("draw_unicode_bidi", false);
        // The second apply shows that the message does not come back and that the slots stay the
        // same.
        f.apply();
        f.apply();
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(f.slot(i), f.fonts.find(r.face, 10, r.slot_bits[size_t(i)])) << r.face << " slot " << i;
        // The closing quote is part of the prefix, so one face name cannot match a longer one that
        // starts with it.
        const std::string prefix = std::string("font face \"") + r.face + "\"";
        if (r.word) {
            EXPECT_EQ(log.count_starting_with(prefix), 1) << r.face;
            EXPECT_TRUE(log.contains(prefix + " has different widths for " + r.word +
                                     " characters, disabling to prevent text reflow"))
                << r.face;
        } else {
            EXPECT_EQ(log.count_starting_with(prefix), 0) << r.face;
        }
    }
}

TEST(view_settings, no_bold_and_no_italic_choose_slots_without_messages) {
    test_support::log_capture log;
    // Bold is wide here on purpose: used normally it would be reported, so silence shows that a
    // style switched off by the settings is not reported.
    auto wide_bold = [](const std::string&, uint32_t bits) {
        font_script s;
        if (bits & 0x1)
            s.m_advance = 9;
        return s;
    };
    settings_fixture both;
    both.fonts.script = wide_bold;
    both.set("font_face", "Quiet Mono");
    both.set("font_options", word_list({"no_bold", "no_italic"}));
    both.apply();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(both.slot(i), both.record.layout.base_font);
    EXPECT_EQ(log.count_starting_with("font face \"Quiet Mono\""), 0);

    // The default script gives all styles one width, so any shared slot below comes from the
    // option and not from a width fallback.
    settings_fixture no_bold;
    no_bold.set("font_face", "Plain Mono");
    no_bold.set("font_options", word_list({"no_bold"}));
    no_bold.apply();
    EXPECT_EQ(no_bold.slot(L::bold), no_bold.slot(L::regular));
    // Only the bold part is dropped: bold italic keeps its italic, and the glow slots stay
    // glowing.
    EXPECT_EQ(no_bold.slot(L::bold_italic), no_bold.slot(L::italic));
    EXPECT_EQ(no_bold.slot(L::glow_bold), no_bold.slot(L::glow));
    EXPECT_NE(no_bold.slot(L::italic), no_bold.slot(L::regular));

    settings_fixture no_italic;
    no_italic.set("font_face", "Plain Mono");
    no_italic.set("font_options", word_list({"no_italic"}));
    no_italic.apply();
    EXPECT_EQ(no_italic.slot(L::italic), no_italic.slot(L::regular));
    // This mirrors the case above, with bold italic keeping its bold.
    EXPECT_EQ(no_italic.slot(L::bold_italic), no_italic.slot(L::bold));
    EXPECT_EQ(no_italic.slot(L::glow_bold_italic), no_italic.slot(L::glow_bold));
}

// Widths given in characters become pixels through the base font, so a change of font changes them
// too.
TEST(view_settings, tab_and_wrap_widths_follow_the_base_font) {
    struct row {
        const char* key;
        value v;
        float tab_width;
        float wrap_width;
    };
    // Space advance 7, M width 7.
    const std::vector<row> rows = {
        {"tab_size", value(0), 7, 0},     {"tab_size", value(5000), 7 * 1024, 0},
        {"tab_size", value(3), 21, 0},    {"wrap_width", value(80), 28, 561},
        {"wrap_width", value(-3), 28, 0}, {"wrap_width", value(2.5), 28, 18.5},
    };
    for (const row& r : rows) {
        settings_fixture f;
        f.set(r.key, r.v);
        f.apply();
        EXPECT_EQ(f.record.layout.tab_width, r.tab_width) << r.key;
        EXPECT_EQ(f.record.layout.wrap_width, r.wrap_width) << r.key;
    }
    // Without a factory the widths stay.
    view_settings bare(nullptr);
    // 33 is a value that no whole tab size times 7 gives, so finding it again shows the width was
    // left alone.
    bare.layout.tab_width = 33;
    apply_view_settings(bare, make_sp<settings>(), nullptr, nullptr);
    EXPECT_EQ(bare.layout.tab_width, 33);
}

// Applying over an existing record is not the same as starting afresh: for some keys a missing
// value means that the last one stays.
TEST(view_settings, kept_fields_survive_a_vanished_key_but_tab_size_returns_to_four) {
    settings_fixture f;
    f.set("line_numbers", true);
    f.set("tab_size", 8);
    f.set("margin", 9);
    f.set("caret_extra_top", 3);
    f.set("syntax", "Code.syntax");
    f.apply();
    EXPECT_EQ(f.record.layout.tab_width, 56);
    // The keys are erased from the settings but the record is reused, so any value seen after the
    // next apply was kept by the record.
    for (const char* key : {"line_numbers", "tab_size", "margin", "caret_extra_top", "syntax"})
        f.values->erase(key);
    f.apply();
    EXPECT_TRUE(f.record.line_numbers);
    EXPECT_EQ(f.record.margin, 9);
    EXPECT_EQ(f.record.caret_extra_top, 3);
    EXPECT_EQ(f.record.layout.syntax_path, "Code.syntax");
    // The default of 4 times the advance of 7 replaces the earlier 8 * 7 = 56.
    EXPECT_EQ(f.record.layout.tab_width, 28);
}

TEST(view_settings, word_wrap_mini_diff_and_scroll_past_end_words) {
    struct row {
        const char* key;
        value v;
        const char* syntax;
        // check gets the record after apply and holds the expectation for the one field its row is
        // about.
        std::function<void(const view_settings&)> check;
    };
    // With "auto", wrapping is off for the source scope and on for prose or an empty scope. The
    // string "false" works like the boolean, and an unknown wrap word leaves wrapping on. For
    // mini_diff an unknown word gives the same 1 as false. scroll_past_end is held between 0 and
    // 1, and line padding drops its fraction, so 2.7 becomes 2.
    const std::vector<row> rows = {
        {"word_wrap", value("auto"), "Code.syntax", [](auto& s) { EXPECT_FALSE(s.layout.word_wrap); }},
        {"word_wrap", value("auto"), "Prose.syntax", [](auto& s) { EXPECT_TRUE(s.layout.word_wrap); }},
        {"word_wrap", value("auto"), "Unknown.syntax", [](auto& s) { EXPECT_TRUE(s.layout.word_wrap); }},
        {"word_wrap", value("false"), "", [](auto& s) { EXPECT_FALSE(s.layout.word_wrap); }},
        {"word_wrap", value(false), "", [](auto& s) { EXPECT_FALSE(s.layout.word_wrap); }},
        {"word_wrap", value("maybe"), "", [](auto& s) { EXPECT_TRUE(s.layout.word_wrap); }},
        {"wrap_width_style", value("min"), "", [](auto& s) { EXPECT_EQ(s.layout.wrap_width_style, 1); }},
        {"wrap_width_style", value("max"), "", [](auto& s) { EXPECT_EQ(s.layout.wrap_width_style, 2); }},
        {"wrap_width_style", value("wide"), "", [](auto& s) { EXPECT_EQ(s.layout.wrap_width_style, 0); }},
        {"mini_diff", value("auto"), "", [](auto& s) { EXPECT_EQ(s.mini_diff, 2); }},
        {"mini_diff", value(false), "", [](auto& s) { EXPECT_EQ(s.mini_diff, 1); }},
        {"mini_diff", value("true"), "", [](auto& s) { EXPECT_EQ(s.mini_diff, 0); }},
        {"mini_diff", value("sometimes"), "", [](auto& s) { EXPECT_EQ(s.mini_diff, 1); }},
        {"scroll_past_end", value(2.5), "", [](auto& s) { EXPECT_EQ(s.scroll_past_end, 1.0); }},
        {"scroll_past_end", value(-1), "", [](auto& s) { EXPECT_EQ(s.scroll_past_end, 0.0); }},
        {"scroll_past_end", value(0.25), "", [](auto& s) { EXPECT_EQ(s.scroll_past_end, 0.25); }},
        {"scroll_past_end", value(false), "", [](auto& s) { EXPECT_EQ(s.scroll_past_end, 0.0); }},
        {"line_padding_top", value(2.7), "", [](auto& s) { EXPECT_EQ(s.layout.line_padding_top, 2); }},
        {"draw_shadows", value(false), "", [](auto& s) { EXPECT_EQ(s.globals.shadow_width, 0); }},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        settings_fixture f;
        // An empty string means the row does not care about the syntax, and the key is then left
        // unset.
        if (*rows[i].syntax)
            f.set("syntax", rows[i].syntax);
        f.set(rows[i].key, rows[i].v);
        f.apply();
        // The checks run inside lambdas shared by many rows, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(std::string(rows[i].key) + " row " + std::to_string(i));
        rows[i].check(f.record);
    }
}

TEST(view_settings, rulers_white_space_and_indent_guides) {
    test_support::log_capture log;
    settings_fixture f;
    // A ruler is a number or a pair of number and style word. The string "120", the array with one
    // element and the pair with the unknown word "wavy" are dropped without losing the others.
    value::array rulers;
    rulers.emplace_back(80);
    rulers.emplace_back(value::array{value(100), value("solid")});
    rulers.emplace_back("120");
    rulers.emplace_back(value::array{value(140)});
    rulers.emplace_back(value::array{value(150), value("wavy")});
    f.set("rulers", value(std::move(rulers)));
    f.set("ruler_style", "stippled");
    f.set("draw_white_space", word_list({"leading_tabs", "trailing", "selection_mixed", "leading_dots"}));
    f.set("indent_guide_options", word_list({"draw_normal", "draw_active", "solid", "sparkly"}));
    f.apply();
    ASSERT_EQ(f.record.rulers.size(), 2u);
    // Ruler columns turn into pixels: 80 * 7 = 560. A bare number has style 1 here, while the
    // pair's own word gives style 2.
    EXPECT_EQ(f.record.rulers[0].x, 560);
    EXPECT_EQ(f.record.rulers[0].style, 1);
    EXPECT_EQ(f.record.rulers[1].x, 700);
    EXPECT_EQ(f.record.rulers[1].style, 2);
    // A word names a place and may add a kind; a bare place such as "trailing" means every kind.
    // The unknown "leading_dots" is logged and does not disturb the tabs set by "leading_tabs".
    EXPECT_EQ(f.record.white_space.leading, white_space_tabs);
    EXPECT_EQ(f.record.white_space.trailing, white_space_all);
    EXPECT_EQ(f.record.white_space.selection, white_space_mixed);
    EXPECT_EQ(f.record.white_space.enclosed, white_space_none);
    EXPECT_TRUE(log.contains("Unknown draw white space option: leading_dots"));
    // The unknown word is logged and the three known ones still count.
    EXPECT_EQ(f.record.indent_guides, 0x07);
    EXPECT_TRUE(log.contains("Unknown indent guide option: sparkly"));

    struct row {
        value white_space;
        white_space_drawing expected;
    };
    // The expected values stand in the order leading, enclosed, trailing, isolated, selection.
    // Words act one after another, so "isolated_none" takes back what "all_mixed_spaces" gave that
    // place.
    const std::vector<row> white = {
        {value("all"), {3, 3, 3, 3, 3}},
        {value("selection"), {0, 0, 0, 0, 3}},
        {value("none"), {0, 0, 0, 0, 0}},
        {word_list({"all_mixed_spaces", "isolated_none"}), {6, 6, 6, 0, 6}},
        {word_list({"enclosed"}), {0, 3, 0, 0, 0}},
    };
    for (const row& r : white) {
        // One fixture serves all rows, which also shows that each apply starts from nothing: the
        // 6s of the fourth row are gone in the fifth.
        f.set("draw_white_space", r.white_space);
        f.apply();
        const white_space_drawing& w = f.record.white_space;
        EXPECT_EQ((std::array<int, 5>{w.leading, w.enclosed, w.trailing, w.isolated, w.selection}),
                  (std::array<int, 5>{r.expected.leading, r.expected.enclosed, r.expected.trailing,
                                      r.expected.isolated, r.expected.selection}));
    }

    // An empty list does not mean no guides: it has a value of its own.
    f.set("indent_guide_options", value::make_array());
    f.apply();
    EXPECT_EQ(f.record.indent_guides, 0x38);
    f.set("indent_guide_options", word_list({"draw_active_single", "active_single_solid"}));
    f.apply();
    EXPECT_EQ(f.record.indent_guides, 0x2A);
    // This key wins over the options, which are still set from the step before.
    f.set("draw_indent_guides", false);
    f.apply();
    EXPECT_EQ(f.record.indent_guides, 0);
    // Rulers are not among the kept fields, so without the key the list becomes empty.
    f.values->erase("rulers");
    f.apply();
    EXPECT_TRUE(f.record.rulers.empty());
}

TEST(view_settings, caret_styles_and_extras) {
    struct row {
        std::vector<std::pair<const char*, value>> keys;
        caret_style style;
        int top, width;
    };
    // "wide" gives the solid style plus one extra pixel, and an explicit wide_caret of false takes
    // only the pixel away. A wide caret with an extra width of 10 stays at 10 and does not reach
    // 11. The extra top is held between 0 and 10.
    const std::vector<row> rows = {
        {{}, caret_style::blink, 0, 0},
        {{{"caret_style", value("smooth")}}, caret_style::smooth, 0, 0},
        {{{"caret_style", value("phase")}}, caret_style::phase, 0, 0},
        {{{"caret_style", value("solid")}}, caret_style::solid, 0, 0},
        {{{"caret_style", value("wide")}}, caret_style::solid, 0, 1},
        {{{"caret_style", value("wide")}, {"wide_caret", value(false)}}, caret_style::solid, 0, 0},
        {{{"wide_caret", value(true)}, {"caret_extra_width", value(10)}}, caret_style::blink, 0, 10},
        {{{"caret_extra_top", value(50)}}, caret_style::blink, 10, 0},
        {{{"caret_extra_top", value(-4)}}, caret_style::blink, 0, 0},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        settings_fixture f;
        for (const auto& [key, v] : rows[i].keys)
            f.set(key, v);
        f.apply();
        EXPECT_EQ(f.record.caret, rows[i].style) << "row " << i;
        EXPECT_EQ(f.record.caret_extra_top, rows[i].top) << "row " << i;
        EXPECT_EQ(f.record.caret_extra_width, rows[i].width) << "row " << i;
    }
    // A wide caret's extra pixel does not pile up over applies.
    settings_fixture f;
    f.set("caret_style", "wide");
    for (int i = 0; i < 3; ++i)
        f.apply();
    EXPECT_EQ(f.record.caret_extra_width, 1);
    // The inverse caret is on although block_caret is false, so one of the two keys is enough.
    f.set("inverse_cursor_state", true);
    f.set("block_caret", false);
    f.apply();
    EXPECT_TRUE(f.record.inverse_caret);
}

TEST(view_settings, layout_equality_and_background) {
    scripted_font_factory fonts;
    view_settings a(&fonts), b(&fonts);
    EXPECT_TRUE(layout_settings_equal(a.layout, b.layout));
    // The glow slot and the base font do not take part in the comparison, so clearing them keeps
    // the layouts equal.
    b.layout.fonts[L::glow] = nullptr;
    b.layout.base_font = nullptr;
    EXPECT_TRUE(layout_settings_equal(a.layout, b.layout));
    // Each change goes to a new record, so exactly one field differs at a time and a field missed
    // by the comparison shows up.
    for (auto change : std::vector<std::function<void(layout_settings&)>>{
             [](auto& l) { l.fonts[L::bold_italic] = nullptr; }, [](auto& l) { l.syntax_path = "x"; },
             [](auto& l) { l.wrap_width = 1; }, [](auto& l) { l.line_padding_bottom = 1; },
             [](auto& l) { l.indent_subsequent_lines = false; }, [](auto& l) { l.wrap_width_style = 2; }}) {
        view_settings c(&fonts);
        change(c.layout);
        EXPECT_FALSE(layout_settings_equal(a.layout, c.layout));
    }
    a.globals.background = color{0.5f, 0.25f, 1, 1};
    // Channels are scaled by 255 and rounded to the nearest: 0.5 gives 127.5 and then 128, 0.25
    // gives 63.75 and then 64.
    EXPECT_EQ(background_rgba(a), (std::array<uint8_t, 4>{128, 64, 255, 255}));
    // The modifier is applied when the colour is read, so the same background now comes out darker
    // than the 128 from before.
    ASSERT_TRUE(a.background_modifier.parse("blend(#000 50%)"));
    const auto dimmed = background_rgba(a);
    EXPECT_LT(dimmed[0], 128);
}
