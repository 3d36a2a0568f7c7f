// What one frame of a text view draws, as display lists on the recording render context: split
// runs and palette colours, newline backgrounds, debug colours, scaled views, indent guides,
// bracket styles, region shapes and the gutter.
#include "core/memory/hash.h"
#include "render/support/recording_render_context.h"
#include "render/text/canvas.h"
#include "text/buffer/regions/region_set.h"
#include "text/buffer/view/view_settings.h"
#include "text/storage/support/storage_fixture.h"
#include "text/syntax/schemes/selector_styler.h"
#include "text/view/render/gutter_renderer.h"
#include "text/view/render/palette_colour.h"
#include "text/view/render/region_painting.h"
#include "text/view/render/token_renderer.h"
#include "text/view/support/display_dump.h"
#include "text/view/support/scheme_colors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::check_display_golden;
using test_support::logging_font;
using test_support::recording_render_context;

using test_support::rgb;

// Sets only the foreground and leaves the other fields at their defaults, so a test adds just the
// palette, background or underline it is about before it passes the style to add_rule.
rule_style foreground(uint32_t v) {
    rule_style s;
    s.foreground = rgb(v);
    return s;
}

// A storage on the test lexer, laid out with the logging font (8 pixels a character, lines 16
// high), drawn on the recording context.
struct scene : storage_fixture {
    logging_font font;
    view_settings settings{nullptr};
    // The constructor makes the styler from this scheme while it is still empty. Tests add their
    // rules afterwards, and before the first frame is drawn.
    SP<SelectorStyler> scheme = make_sp<SelectorStyler>();
    SP<Styler> styler;
    token_layout_request request;
    // Declared after the font and the request, so it is destroyed before them. The storage sits in
    // the base class and goes last of all.
    std::unique_ptr<TokenRenderer> renderer;
    recording_render_context context{1.0, {0, 0, 1 << 20, 1 << 20}, true};
    // Built from context, so it has to be declared after it: members are initialised in the order
    // of their declaration.
    px_canvas canvas{context, false};

    // The request points at this object's own storage and font, so it is of use only while the
    // scene lives.
    explicit scene(const std::u32string& text, bool wrap = false, float width = 400) : storage_fixture(text) {
        settings.globals.foreground = rgb(0x101010);
        settings.globals.selection_style.background = rgb(0xccddff);
        settings.globals.selection_border = rgb(0x3355aa);
        settings.globals.invisibles = rgb(0x999999);
        request.storage = &storage;
        request.width = width;
        request.settings.base_font = &font;
        // Each slot gets the same font, so no slot is left without one.
        request.settings.fonts.fill(&font);
        request.settings.tab_width = 32;
        request.settings.word_wrap = wrap;
        request.folds = make_sp<FoldData>();
        styler = make_sp<Styler>(scheme);
    }
    // Makes the renderer on the first call, which lets a test change the request after
    // construction, as the fold and mark width tests do before they draw. Later calls return the
    // same renderer.
    TokenRenderer& layout() {
        if (!renderer)
            renderer = std::make_unique<TokenRenderer>(request);
        return *renderer;
    }
    // A focused request without selections that points at the scene's settings and styler. A
    // change to the settings therefore reaches a request that was made earlier, but the request
    // must not outlive the scene.
    line_draw_request frame(rect area = {0, 0, 400, 200}) {
        line_draw_request r;
        r.flags = draw_flag::focused;
        r.area = area;
        // The viewport is the size of the area: {0, 0, 300, 100} gives 300 by 100.
        r.viewport = {area.x1 - area.x0, area.y1 - area.y0};
        r.settings = &settings;
        r.styler = styler.get();
        return r;
    }
    // The log is cleared first, so the result holds one frame even when a test draws several times
    // on one scene. The request is a copy, and the caller can change its own and pass it again.
    std::string draw(line_draw_request r) {
        context.clear();
        layout().draw(canvas, r);
        return context.log();
    }
};

// The selection from 2 to 8 covers "pha be", so both of its ends fall inside a word. The same
// scene is then drawn without a selection to compare the colour of "alpha".
TEST(line_drawing, a_selection_inside_a_chunk_draws_the_edge_glyph_twice) {
    scene s(U"alpha beta\n");
    SP<foreground_palette> palette = make_sp<foreground_palette>();
    // The factor is odd, so the low 24 bits differ for all 256 entries, and equal colours mean the
    // same entry. Entry 2 is ff020406. Only entry 255 runs over into the top byte, which the or
    // sets to ff anyway.
    for (int i = 0; i < 256; ++i)
        palette->entries[i] = rgba8{0xff000000u | uint32_t(i) * 0x010203u};
    rule_style words = foreground(0x204080);
    words.palette = palette;
    s.scheme->add_rule("source", words);
    s.settings.globals.selection_style.foreground = rgb(0xffffff);
    line_draw_request r = s.frame();
    r.selections = {{2, 8}};
    const std::string selected = s.draw(r);
    check_display_golden("selection_inside_a_chunk", selected);
    // The palette colour of the word does not change with the selection.
    r.selections.clear();
    const std::string plain = s.draw(r);
    // Finds the first quoted text that begins with the word, then goes back to the nearest
    // "color=" before it. The 14 characters are that label and eight hex digits.
    const auto colour_of = [](const std::string& log, const std::string& word) {
        const size_t at = log.find("\"" + word);
        const size_t colour = log.rfind("color=", at);
        return log.substr(colour, 14);
    };
    EXPECT_EQ(colour_of(selected, "alpha"), colour_of(plain, "alpha"));
}

// The inequality holds for this pair of words. Two different words can share one of the 256
// entries, so another sample word might need a new check.
TEST(line_drawing, a_words_palette_colour_ignores_its_trailing_spaces) {
    foreground_palette palette;
    // Each entry holds its own index, so comparing two colours compares the entries that were
    // chosen.
    for (int i = 0; i < 256; ++i)
        palette.entries[i] = rgba8{uint32_t(i)};
    const auto colour = [&](const std::u32string& word) { return palette_colour(palette, u32_range(word)); };
    EXPECT_EQ(colour(U"total"), colour(U"total   "));
    EXPECT_NE(colour(U"total"), colour(U"  total")) << "leading blanks are part of the word";
    // The entry is the low byte of the hash of the UTF-8 text, as an HTML copy computes it.
    EXPECT_EQ(colour(U"\u00e9t\u00e9 "),
              palette.entries[substring_hash(substring("\xc3\xa9t\xc3\xa9")) & 0xFF]);
}

// The first line ends in digits and the second in letters, and the two rules have different
// backgrounds, so the golden shows which background each line end gets.
TEST(line_drawing, newline_backgrounds_and_debug_colours) {
    scene s(U"ab 12\ncd\n");
    rule_style number = foreground(0x800000);
    number.background = rgb(0xffeeee);
    s.scheme->add_rule("constant.numeric", number);
    rule_style text = foreground(0x000000);
    text.background = rgb(0xeeeeff);
    s.scheme->add_rule("source", text);
    check_display_golden("newline_backgrounds", s.draw(s.frame({0, 0, 300, 100})));
    // Only this flag changes between the two frames. The renderer is the same, so both goldens
    // record one layout.
    s.settings.draw_debug = true;
    check_display_golden("debug_colours", s.draw(s.frame({0, 0, 300, 100})));
}

TEST(line_drawing, debug_colours_change_pair_from_one_node_to_the_next) {
    std::u32string text;
    for (int i = 0; i < 400; ++i)
        text += U"a 1\n";
    scene s(text);
    s.settings.draw_debug = true;
    s.context.clear();
    // 400 lines of 16 pixels make an area 6400 high, so the frame takes in the whole text and the
    // walk passes through all of its nodes.
    line_draw_request r = s.frame({0, 0, 400, 16.0 * 400});
    s.layout().draw(s.canvas, r);
    // Each node's chunks alternate within one pair; the next node takes the other pair.
    std::vector<std::string> first_colours;
    std::string previous;
    // Only an "a" at x 0 counts, which is the start of a line. A colour is stored when it differs
    // from the one stored before it, so the list records changes along the walk: P P Q Q gives two
    // entries.
    for (const auto& call : s.context.calls_of("text")) {
        const std::string colour = call.arguments.substr(call.arguments.find("color="), 14);
        if (call.arguments.find("\"a\"") != std::string::npos && call.arguments.rfind("0,", 0) == 0 &&
            colour != previous) {
            first_colours.push_back(colour);
            previous = colour;
        }
    }
    EXPECT_GE(first_colours.size(), 2u) << "the walk crossed into another node with the other pair";
}

TEST(line_drawing, a_scaled_view_fills_runs_underlines_solid_and_draws_no_fold_icons) {
    scene s(U"one two three\nfour\n");
    rule_style underlined = foreground(0x000000);
    underlined.underline = underline_kind::squiggly;
    underlined.font_style_set = 1;
    s.scheme->add_rule("source", underlined);
    // Folds "two", the characters 4 to 7, so the placeholder starts at 4 x 8 = 32. This comes
    // before the first draw, which makes the renderer.
    region_set_add(s.request.folds->regions, {4, 7});
    line_draw_request r = s.frame();
    // Reaches one character past the fold, so the selection covers the placeholder as a whole.
    r.selections = {{0, 8}};
    int icons = 0;
    rect icon;
    // Counts over both frames without a reset: 0 after the scaled one and 1 after the other. The
    // placeholder spans 32 to 54, and a width of 17 leaves 2.5 pixels on each side, which the
    // expected box shows as a left edge of 35.
    r.fold_icon = [&](rect box, rgba8) {
        ++icons;
        icon = box;
    };
    r.flags |= draw_flag::scaled;
    check_display_golden("scaled_view", s.draw(r));
    EXPECT_EQ(icons, 0);
    r.flags &= ~draw_flag::scaled;
    s.draw(r);
    EXPECT_EQ(icons, 1) << "unscaled, the fold placeholder gets its icon";
    // 17 by 7 for lines 16 high, centred in the 22-pixel placeholder at 32, around the middle of "=".
    EXPECT_EQ(icon, (rect{35, 4, 52, 11}));
}

TEST(line_drawing, indent_guides_of_blank_lines_come_from_the_next_line) {
    // The blank line 3 shows the guides of line 4; the blank last visible line those of the line
    // below the view.
    scene s(U"a\n\tb\n\t\tc\n\n\t\td\n\tf\n\n\t\t\tg\n");
    s.settings.indent_guides = indent_guide_flag::draw_normal | indent_guide_flag::draw_active;
    // Three different colours keep the kinds of guide apart in the log.
    s.settings.globals.guide = rgb(0x0000ff);
    s.settings.globals.stack_guide = rgb(0x00ff00);
    s.settings.globals.active_guide = rgb(0xff0000);
    line_draw_request r = s.frame({0, 0, 400, 16 * 7});
    r.selections = {{12, 12}};
    s.draw(r);
    std::string log;
    // Keeps only the line calls, so changes in how text is drawn leave this golden alone.
    for (const auto& call : s.context.calls_of("draw_line"))
        log += call.arguments + "\n";
    check_display_golden("indent_guides", log);
}

// In "f(a, b)" the brackets are the characters 1 and 6. Carets 1 and 2 stand on either side of the
// opening one, 6 and 7 on either side of the closing one, and 4 touches neither.
TEST(line_drawing, bracket_style_follows_the_caret) {
    scene s(U"f(a, b)\n");
    s.settings.globals.brackets_style.foreground = rgb(0xff0000);
    s.settings.globals.bracket_contents_style.foreground = rgb(0x00ff00);
    struct row {
        int64_t caret;
        // Written as the log prints it, alpha first and red last: the red 0xff0000 appears as
        // ff0000ff and the green 0x00ff00 as ff00ff00.
        const char* colour;
    };
    // At or beside either bracket: brackets_style; further inside: bracket_contents_style.
    for (const row& c : {row{1, "ff0000ff"}, row{2, "ff0000ff"}, row{7, "ff0000ff"}, row{6, "ff0000ff"},
                         row{4, "ff00ff00"}}) {
        line_draw_request r = s.frame();
        r.bracket_open = 1;
        // The open position lies before its bracket and the close position after its own, so the
        // pair spans 1 to 7 with both brackets inside.
        r.bracket_close = 7;
        r.selections = {{c.caret, c.caret}};
        s.draw(r);
        // Without this flag a frame that draws no run of just "(" would pass, because the colour
        // check inside the loop would not run.
        bool found = false;
        for (const auto& call : s.context.calls_of("text"))
            if (call.arguments.find("\"(\"") != std::string::npos) {
                found = true;
                EXPECT_NE(call.arguments.find(std::string("color=") + c.colour), std::string::npos)
                    << "caret " << c.caret << ": " << call.arguments;
            }
        EXPECT_TRUE(found) << "the opening bracket is a run of its own";
    }
}

TEST(region_painting, polygons_hug_the_lines) {
    struct row {
        const char* name;
        std::vector<region_box> boxes;
        // The first moves the top, left and right edges outward, the second the bottom edge. With
        // 1 and 1, the box from 24 to 80 becomes 23 to 81, the top goes to -1 and the bottom of
        // the second line from 32 to 33.
        double a, b;
        // Clockwise on screen from the top left corner. A step lies where the wider line keeps its
        // full outline: at 16 + 1 = 17 when the upper line is wider on that side, at 16 - 1 = 15
        // when the lower one is. Edges that line up add no points, so the last row has six.
        std::vector<vec2> points;
    };
    const std::vector<row> rows = {
        {"one line", {{0, 8, 40}}, 0, 1, {{8, 0}, {40, 0}, {40, 17}, {8, 17}}},
        {"two lines, steps on both sides",
         {{0, 24, 80}, {16, 0, 40}},
         1,
         1,
         {{23, -1}, {81, -1}, {81, 17}, {41, 17}, {41, 33}, {-1, 33}, {-1, 15}, {23, 15}}},
        {"a wider second line",
         {{0, 8, 40}, {16, 8, 64}},
         0,
         1,
         {{8, 0}, {40, 0}, {40, 16}, {64, 16}, {64, 33}, {8, 33}}},
    };
    for (const row& c : rows) {
        const std::vector<vec2> points = region_polygon(c.boxes, 16, c.a, c.b);
        EXPECT_EQ(points, c.points) << c.name;
    }
}

TEST(region_painting, region_shapes_and_border_widths) {
    scene s(U"first line\nsecond line here\nthird\n");
    // Zero and 40 lie outside what can be drawn: the radius comes down to 8, half of 16.
    s.settings.globals.selection_border_width = 0;
    s.settings.globals.selection_corner_radius = 40;
    line_draw_request r = s.frame();
    region_draw_entry outlined;
    outlined.outline = true;
    outlined.outline_colour = rgba8{0xff0000ffu};
    outlined.style.background = rgb(0x00ff00);
    // The first line feed is character 10, so 2 to 5 stays on one line and 7 to 20 crosses onto
    // the second.
    outlined.regions = {{2, 5}, {7, 20}};
    // A copy, so the two entries share their colours and differ only in the fields set below.
    region_draw_entry filled = outlined;
    filled.outline = false;
    filled.fill = true;
    filled.regions = {{28, 31}};
    r.region_list = {outlined, filled};
    std::string log;
    s.draw(r);
    for (const auto& call : s.context.calls_of("draw_polygon"))
        log += call.arguments + "\n";
    // Two polygons for the outlined set (one of them over two lines) drawn 1 wide, the corner
    // radius at most half the line height; the filled one without a border.
    check_display_golden("region_shapes", log);
}

struct gutter_scene : scene {
    explicit gutter_scene(int lines) : scene(numbered(lines)) { settings.line_numbers = true; }
    // Static because it runs to make the argument of the base constructor, before there is an
    // object to call it on. The loop adds one line feed fewer than the count, since the last one
    // opens an empty line: 9 gives eight "x" lines and an empty ninth.
    static std::u32string numbered(int lines) {
        std::u32string text;
        for (int i = 1; i < lines; ++i)
            text += U"x\n";
        return text;
    }
    // The inputs come by value, so a caller can pass the same ones again after this fills in the
    // font, the column and the texture callback and moves them into the painter.
    std::string gutter(gutter_inputs in, rect area = {0, 0, 400, 16 * 4}, line_positions carets = {}) {
        in.font = &font;
        // Makes the renderer if there is none yet, so a test sets the mark width before it calls
        // this.
        in.number_column_x = layout().line_numbers_width(settings.line_numbers);
        // Writes textures into the same log as the text, in drawing order. The casts hold because
        // the canvas passed here is the scene's own, on its recording context.
        in.draw_texture = [](Canvas& canvas, int32_t texture, rect box, rgba8 tint) {
            auto& platform = static_cast<px_canvas&>(canvas);
            static_cast<recording_render_context*>(platform.context)
                ->note("texture", std::to_string(texture) + " " + std::to_string(box.x0) + "," +
                                      std::to_string(box.y0) + "-" + std::to_string(box.x1) + "," +
                                      std::to_string(box.y1) + " " + std::to_string(tint.value));
        };
        default_gutter_renderer painter(settings, std::move(in));
        std::vector<rect> highlights;
        context.clear();
        layout().draw_gutter(canvas, painter, area, settings, true, carets, {}, highlights);
        std::string log = context.log();
        // The highlights come back in a vector, so they are added to the log by hand for the
        // golden to cover them.
        for (const rect& h : highlights)
            log += "highlight " + std::to_string(h.x0) + "," + std::to_string(h.y0) + "\n";
        return log;
    }
};

// The area shows four lines whatever the count, so the longer texts differ in the room kept for
// digits.
TEST(gutter, line_numbers_of_short_and_long_texts) {
    for (int lines : {9, 10, 100}) {
        gutter_scene s(lines);
        s.request.mark_width = 4;
        check_display_golden("gutter_numbers_" + std::to_string(lines), s.gutter({}));
    }
}

TEST(gutter, relative_numbers_marks_and_deletion_markers) {
    gutter_scene s(12);
    s.settings.mini_diff = 0;
    s.request.mark_width = 4;
    gutter_inputs in;
    // Agrees with the caret passed below: each line is two characters long, so position 4 starts
    // the line with index 2.
    in.relative_base = 2;
    // Counted from zero, so the first mark belongs to the line numbered 2 and the fourth to the
    // line numbered 5, inside the six lines drawn.
    in.first_marked_line = 1;
    // Line 2 modified, a deletion before line 3, line 4 added, a deletion after the last marked line.
    in.marks = {mark_kind::modified, mark_kind::deleted_before, mark_kind::added, mark_kind::deleted_after};
    // The texture callback logs this number, which is why the second half searches for "texture
    // 7".
    in.deletion_marker = 7;
    in.icons = {{4, 9, rgba8{0xff00ff00u}}};
    check_display_golden("gutter_relative_marks", s.gutter(in, {0, 0, 400, 16 * 6}, {{4, 4}}));
    // With "mini_diff" off, no column, no marks and no markers.
    s.settings.mini_diff = 1;
    const std::string off = s.gutter(in, {0, 0, 400, 16 * 6});
    EXPECT_EQ(off.find("texture 7"), std::string::npos);
    EXPECT_EQ(off.find("ffff00"), std::string::npos) << "no modified mark";
}

TEST(gutter, a_wrapped_line_gets_one_number_at_its_first_visual_line) {
    // The second line wraps onto three visual lines at 80 pixels (10 characters).
    scene s(U"short\n" + std::u32string(25, U'w') + U"\nlast", true, 80);
    s.settings.line_numbers = true;
    gutter_inputs in;
    in.font = &s.font;
    in.number_column_x = s.layout().line_numbers_width(true);
    default_gutter_renderer painter(s.settings, std::move(in));
    std::vector<rect> highlights;
    s.context.clear();
    s.layout().draw_gutter(s.canvas, painter, {0, 0, 80, 200}, s.settings, true, {}, {}, highlights);
    std::vector<std::string> numbers;
    // Leaves out the colour and keeps the place and the quoted number. Three lines give a column
    // 33 wide, and a digit of 8 pixels that ends 3 before its edge starts at 22. The wrapped line
    // takes 16 to 64, so "3" is at 64.
    for (const auto& call : s.context.calls_of("text"))
        numbers.push_back(call.arguments.substr(0, call.arguments.find(" color")) +
                          call.arguments.substr(call.arguments.find(" \"")));
    EXPECT_EQ(numbers, (std::vector<std::string>{"22,0 \"1\"", "22,16 \"2\"", "22,64 \"3\""}));
}

} // namespace
