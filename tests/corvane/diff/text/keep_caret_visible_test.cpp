// Keeping the caret of a hunk's text in view: the list of files scrolls just enough to show the
// caret's whole line, below a hunk header pinned over the text, and not at all while it shows.
#include "corvane/diff/hunk/hunk_container.h"
#include "corvane/diff/support/diff_test_controls.h"
#include "corvane/diff/support/laid_out_text.h"
#include "corvane/diff/text/diff_text_panes.h"
#include "corvane/diff/text/line_selection.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The list of file diffs: a column that its scroll area moves.
struct file_list : diff_test::stack_control, scroll_target {
    vec2 position;
    void set_scroller(scroller*) override {}
    void set_visible_rect(const rect&, const rect&) override {}
    void set_scroll_position(vec2 p) override { position = p; }
    vec2 scroll_position() override { return position; }
    bool scrolls_horizontally() override { return false; }
};

struct list_fixture {
    test_support::laid_out_text text;
    SP<TextBufferView> view;
    SP<side_by_side_diff_text_control> pane;
    SP<file_list> list = make_sp<file_list>();
    SP<scroll_area_control> list_area;
    SP<control> header = sized({0, 0}, {10, 20});
    SP<hunk_container> box = make_sp<hunk_container>(header.get(), 0, nullptr);
    double line = 0;

    list_fixture() {
        std::string content;
        for (int i = 0; i < 30; ++i)
            content += "line " + std::to_string(i) + "\n";
        view = text.view_of(content);
        line = view->line_height();
        pane = make_sp<side_by_side_diff_text_control>(
            view.get(), text_control_init_data{.parts = &standard_text_control_parts()}, 30, false, false, "",
            "f", diff_line_number_function{}, std::vector<int32_t>{});
        SP<scroll_area_control> own_area(new scroll_area_control(pane.get(), pane.get()));
        box->set_body(own_area.get());
        list->add_child(sized({0, 0}, {10, 40}).get()); // a file diff above
        list->add_child(box.get());
        list_area = SP<scroll_area_control>(new scroll_area_control(list.get(), list.get()));
        list_area->smooth_scrolling = false;
        list_area->set_bounds({0, 0, 300, 100});
        list_area->update_layout();
    }
    double offset() { return list_area->scroll_offset(false).y; }
    // The caret's line in the window, after placing the caret at the start of a row.
    double caret_at(int64_t row) {
        const int64_t position = int64_t(row) * 7 + (row > 10 ? row - 10 : 0);
        view->selection()->regions().regions = {{position, position}};
        keep_caret_visible(*pane);
        list_area->update_layout();
        return pane->bounds_in_window().y0 + pane->text_origin().y + view->text_to_layout(position).y;
    }
};

TEST(keep_caret_visible, scrolls_the_list_just_enough_and_no_more) {
    list_fixture f;
    ASSERT_GT(f.list_area->target_size().y, 300) << "the list is taller than its area";
    EXPECT_EQ(f.offset(), 0);

    const double shown = f.caret_at(1);
    EXPECT_EQ(f.offset(), 0) << "a caret whose line shows scrolls nothing";
    EXPECT_GE(shown, 0);

    const double below = f.caret_at(20);
    EXPECT_GT(f.offset(), 0);
    EXPECT_DOUBLE_EQ(below + f.line, 100) << "the caret's line ends at the area's bottom";

    const double kept = f.offset();
    f.caret_at(19);
    EXPECT_EQ(f.offset(), kept) << "the line above is in view as well";

    // The hunk's header is pinned over the text's top: the band starts below it.
    ASSERT_EQ(f.header->bounds_in_window().y0, 0) << "the hunk box pins its header at the top";
    const double above = f.caret_at(14);
    EXPECT_DOUBLE_EQ(above, 20) << "the caret's line comes out just under the header";
}

} // namespace
