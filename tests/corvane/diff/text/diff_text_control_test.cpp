// The diff text controls: the boxes around selected lines, the context variables commands get,
// the theme properties, and the line numbers their gutters take from the hunk.
#include "corvane/diff/support/laid_out_text.h"
#include "corvane/diff/text/diff_gutters.h"
#include "corvane/diff/text/diff_text_panes.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "platform/pixel_snap.h"
#include "render/text/cached_char_advance.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/storage/model/token_storage.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "ui/controls/registry/control_class_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using test_support::recording_render_context;

// The rows start at offsets 0, 5, 9, 13, 19 and 24, and the last one also ends with a line feed.
const char* const six_lines = "zero\none\ntwo\nthree\nfour\nfive\n";

// A side-by-side pane over a buffer, with the line numbers and selected rows set by the test. text
// is declared first and so destroyed last, because the view's services point at the fonts and
// layouts inside it.
struct pane_fixture {
    test_support::laid_out_text text;
    SP<TextBufferView> view;
    SP<side_by_side_diff_text_control> pane;
    std::shared_ptr<hunk_actions_handler> actions = std::make_shared<hunk_actions_handler>();

    explicit pane_fixture(const char* content = six_lines, std::vector<int32_t> new_numbers = {}) {
        view = text.view_of(content);
        // The lambda below captures this pointer by value, so the block lives as long as the
        // pane's line number function.
        auto block = std::make_shared<side_by_side_diff_block>();
        block->new_line_numbers = std::move(new_numbers);
        pane = make_sp<side_by_side_diff_text_control>(
            view.get(), text_control_init_data{.parts = &standard_text_control_parts()}, 120, false, false,
            "", "src/main.c",
            [block](int32_t row, bool& missing) { return block->new_line_at(size_t(row), missing); },
            std::vector<int32_t>{});
        pane->set_bounds({0, 0, 300, 200});
        view->set_view_width(300);
        pane->set_hunk_actions(actions);
    }
    // Draws the whole pane and reads the box edges back from the recorded arguments. Every rounded
    // rectangle drawn counts as a box and must have the selection's fill, radii and border.
    std::vector<rect> boxes() {
        recording_render_context context;
        pane->draw(context, {0, 0, 300, 200});
        std::vector<rect> out;
        for (const auto& call : context.calls_of("draw_rounded_rect")) {
            rect r;
            EXPECT_EQ(std::sscanf(call.arguments.c_str(), "(%lf,%lf,%lf,%lf)", &r.x0, &r.y0, &r.x1, &r.y1),
                      4);
            EXPECT_NE(call.arguments.find("fill=0a754040"), std::string::npos) << call.arguments;
            EXPECT_NE(call.arguments.find("radii=2,2,2,2 border=2:32404075,2:32404075"), std::string::npos)
                << call.arguments;
            out.push_back(r);
        }
        return out;
    }
    // Goes through the layout instead of multiplying by the line height, so the expected edges
    // follow the view's own row positions.
    double row_top(int64_t row) { return view->text_to_layout(view->buffer().storage().row_start(row)).y; }
};

TEST(diff_text_control, selected_runs_are_boxed_and_adjacent_runs_merge) {
    pane_fixture f;
    EXPECT_TRUE(f.boxes().empty()) << "nothing selected";
    const double line = f.view->settings_record.layout.base_font->line_height;
    const double g = f.pane->gutter_width();

    // The ranges are half open: {1, 3} selects rows 1 and 2, and {4, 5} selects row 4. Row 3 is
    // left out, which keeps the boxes apart.
    f.actions->selected_lines = index_set({{1, 3}, {4, 5}});
    std::vector<rect> boxes = f.boxes();
    ASSERT_EQ(boxes.size(), 2u) << "a run separated by an unselected line draws its own box";
    EXPECT_EQ(boxes[0].x0, g) << "from the text's left edge";
    EXPECT_EQ(boxes[0].x1, 300) << "to the control's right edge";
    EXPECT_EQ(boxes[0].y0, f.row_top(1));
    EXPECT_EQ(boxes[0].y1, f.row_top(2) + line + 1);
    EXPECT_EQ(boxes[1].y0, f.row_top(4));
    EXPECT_EQ(boxes[1].y1, f.row_top(4) + line + 1);

    // The first range ends at row 3, where the second starts, so rows 1 to 4 form one run. Its
    // bottom edge lacks the extra pixel a single run gets.
    f.actions->selected_lines = index_set({{1, 3}, {3, 5}});
    boxes = f.boxes();
    ASSERT_EQ(boxes.size(), 1u) << "adjacent runs draw one box";
    EXPECT_EQ(boxes[0].y0, f.row_top(1));
    EXPECT_EQ(boxes[0].y1, f.row_top(4) + line) << "a merged run ends one pixel higher";

    f.actions->selected_lines = index_set({{5, 6}});
    boxes = f.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].y1, f.row_top(5) + line + 1) << "the last line, ending at its line feed";
}

TEST(diff_text_control, line_and_col_follow_new_side_lines) {
    // The left pane of a side-by-side hunk: a context line, two removed lines, a context line.
    // The panes number their context variables by new-side lines.
    pane_fixture f("keep\ngone\nalso gone\nstays\n", {40, -1, -1, 41});
    // Moves the pane off the window's origin, so that a point wrongly taken as relative to the
    // pane would give another row or column.
    f.pane->set_bounds({10, 20, 310, 220});
    const rect t = centred_text_rect(*f.view, float(f.pane->gutter_width()), f.pane->local_rect());
    // Turns a row and column into a window point by adding the pane's origin, the text rectangle's
    // origin and the layout position. The extra 1 and 2 pixels put the point inside the character
    // and not on its edge.
    auto at = [&](int64_t row, int64_t column) {
        const vec2 p = f.view->text_to_layout(f.view->buffer().storage().row_start(row) + column);
        const vec2 window{10 + t.x0 + p.x + 1, 20 + t.y0 + p.y + 2};
        context_variable_map map;
        f.pane->add_context_variables(map, &window);
        return map;
    };
    struct point_case {
        int64_t row, column;
        const char* line;
        const char* col;
        const char* why;
    };
    // Stored numbers count from 0 and shown ones from 1, so 40 gives "41". Row 2 has to look back
    // past row 1, which has no number either, to reach row 0. A borrowed line gives column 1
    // whatever column was pointed at.
    const point_case cases[] = {
        {0, 2, "41", "3", "a context line: its new line and column"},
        {1, 3, "41", "1", "a removed line: the nearest earlier new line, column 1"},
        {2, 0, "41", "1", "the second removed line"},
        {3, 1, "42", "2", "the context line after them"},
    };
    for (const point_case& c : cases) {
        const context_variable_map map = at(c.row, c.column);
        EXPECT_EQ(map.at("path"), "src/main.c");
        EXPECT_EQ(map.at("line"), c.line) << c.why;
        EXPECT_EQ(map.at("col"), c.col) << c.why;
    }

    pane_fixture leading("gone\nkept\n", {-1, 7});
    // The regions are out of text order on purpose. The last in the list ends at offset 2, in the
    // removed row 0, which gives column 1. Offset 7 of the other region is in row 1 and would give
    // column 3.
    leading.view->selection()->regions().regions = {{6, 7}, {0, 2}};
    context_variable_map map;
    leading.pane->add_context_variables(map, nullptr);
    EXPECT_EQ(map.at("line"), "8")
        << "without a point: the last region's end; no earlier line: the later one";
    EXPECT_EQ(map.at("col"), "1");
    // The end counts, not the start: offset 7 is two characters into row 1, which starts at 5, so
    // the column is 3. Offset 0 would give column 1.
    leading.view->selection()->regions().regions = {{0, 7}};
    // The map still holds the entries of the call before, so the new values must replace them.
    leading.pane->add_context_variables(map, nullptr);
    EXPECT_EQ(map.at("line"), "8");
    EXPECT_EQ(map.at("col"), "3");
}

TEST(diff_text_control, theme_properties_and_their_defaults) {
    const double saved = ui_scale;
    ui_scale = 2;
    pane_fixture f;
    const control_class_info& record = f.pane->get_class_record();
    // The side-by-side control answers with the record of diff_text_control, so the properties
    // looked up below are the ones registered there.
    EXPECT_EQ(&record, &diff_text_control::class_record());
    EXPECT_EQ(record.parent(), &skyline_text_control::class_record());
    EXPECT_EQ(f.pane->line_selection_border_width(), 4) << "the default 2, scaled";
    EXPECT_EQ(f.pane->line_selection_border_radius(), 4);
    const property* width = find_property(record, "line_selection_border_width");
    ASSERT_NE(width, nullptr);
    // 3.5 at scale 2 is 7. Rounding before scaling would give an even number, so this value shows
    // that the fraction is kept until after the scaling.
    width->set_value(*f.pane, value(3.5));
    EXPECT_EQ(f.pane->line_selection_border_width(), 7);
    // The width stays at the 7 set before. Falling back to the default would give 4.
    width->set_value(*f.pane, value("wide"));
    EXPECT_EQ(f.pane->line_selection_border_width(), 7) << "a value that is no number is ignored";
    width->reset_to_default(*f.pane);
    EXPECT_EQ(f.pane->line_selection_border_width(), 4);
    for (const char* name :
         {"line_selection_color", "line_selection_border_color", "line_selection_border_radius"})
        EXPECT_NE(find_property(record, name), nullptr) << name;
    EXPECT_EQ(f.pane->line_selection_color(), (rgba8{0x0A754040u}));
    EXPECT_EQ(f.pane->line_selection_border_color(), (rgba8{0x32754040u}));
    ui_scale = saved;
}

// The glyph runs the control draws with their origin left of x (in pixels).
int glyph_runs_left_of(diff_text_control& pane, double x) {
    // Draws the pane and counts the recorded calls whose name begins with "draw_glyphs", whatever
    // follows it. Only the first argument, the x origin, decides whether a run is counted.
    recording_render_context context;
    pane.draw(context, {0, 0, 300, 100});
    int count = 0;
    for (const auto& call : context.calls()) {
        double origin = 0;
        if (call.operation.rfind("draw_glyphs", 0) == 0 &&
            std::sscanf(call.arguments.c_str(), "(%lf", &origin) == 1)
            count += origin < x ? 1 : 0;
    }
    return count;
}

TEST(diff_text_control, inline_gutter_numbers_come_from_the_hunk) {
    test_support::laid_out_text text;
    SP<TextBufferView> view = text.view_of("same\nold\nnew\n");
    auto diff = std::make_shared<lexed_diff>();
    diff->inline_blocks.resize(1);
    // Entries go by row: "same" has a number on both sides, "old" only an old one and "new" only a
    // new one. -1 marks the side without a number.
    diff->inline_blocks[0].old_line_numbers = {8, 9, -1};
    diff->inline_blocks[0].new_line_numbers = {8, -1, 9};
    // Numbers are shown one higher than stored, so 98 appears as 99 and needs two digits, while 99
    // appears as 100 and needs three.
    for (const int64_t largest : {98, 99}) {
        SP<inline_diff_text_control> pane = make_sp<inline_diff_text_control>(
            view.get(), text_control_init_data{.parts = &standard_text_control_parts()}, largest, false,
            false, "", "a.txt", diff_line_number_function{}, diff, 0);
        const int digits = largest == 98 ? 2 : 3;
        EXPECT_EQ(pane->digits(), digits);
        // The column is rounded up to whole pixels after the multiplication. Rounding the advance
        // of a single digit first could make it wider.
        const double column =
            std::ceil(cached_char_advance(*view->settings_record.layout.base_font, '0') * digits);
        EXPECT_EQ(pane->gutter_width(), inline_gutter_width(column));
    }
    SP<inline_diff_text_control> pane = make_sp<inline_diff_text_control>(
        view.get(), text_control_init_data{.parts = &standard_text_control_parts()}, 9, false, false, "",
        "a.txt", diff_line_number_function{}, diff, 0);
    pane->set_bounds({0, 0, 300, 100});
    view->set_view_width(300);
    // Numbers start left of the gutter's right edge and the text does not, so the text's own runs
    // are not counted.
    EXPECT_EQ(glyph_runs_left_of(*pane, pane->gutter_width()), 4)
        << "both numbers of the context line, one each of the removed and added lines";

    // The diff has one inline block, so index 3 finds none. The pane must still draw, just without
    // numbers.
    SP<inline_diff_text_control> beyond = make_sp<inline_diff_text_control>(
        view.get(), text_control_init_data{.parts = &standard_text_control_parts()}, 9, false, false, "",
        "a.txt", diff_line_number_function{}, diff, 3);
    beyond->set_bounds({0, 0, 300, 100});
    EXPECT_EQ(glyph_runs_left_of(*beyond, beyond->gutter_width()), 0)
        << "a hunk index past the diff numbers nothing";
}

TEST(diff_text_control, the_first_control_depth_first_and_a_rows_position) {
    pane_fixture first;
    pane_fixture second;
    // root: [plain [plain], holder [first]], then a sibling holding second.
    SP<control> root = make_sp<control>();
    SP<control> plain = make_sp<control>();
    SP<control> holder = make_sp<control>();
    SP<control> sibling = make_sp<control>();
    plain->add_child(make_sp<control>().get());
    root->add_child(plain.get());
    root->add_child(holder.get());
    holder->add_child(first.pane.get());
    // sibling is not added to root, so a search that starts inside root cannot reach second.
    sibling->add_child(second.pane.get());
    EXPECT_EQ(first_diff_text_control(*root), first.pane.get()) << "found in a later child's subtree";
    // plain holds no diff text control, so the search goes on to holder, the next child of root.
    // The result can therefore lie outside the subtree of the control passed in.
    EXPECT_EQ(first_diff_text_control(*plain), first.pane.get()) << "then the next siblings";
    EXPECT_EQ(first_diff_text_control(*sibling), second.pane.get());
    EXPECT_EQ(first_diff_text_control(*first.pane), first.pane.get()) << "the control itself";
    EXPECT_EQ(first_diff_text_control(*make_sp<control>()), nullptr);

    EXPECT_EQ(row_position(*first.pane, 0).y, 0);
    // "zero", "one" and "two" with their line feeds take 5 + 4 + 4 = 13 characters. The position
    // is in the text's layout coordinates, without the gutter's width.
    EXPECT_EQ(row_position(*first.pane, 3), first.view->text_to_layout(13)) << "the start of \"three\"";
}

} // namespace
