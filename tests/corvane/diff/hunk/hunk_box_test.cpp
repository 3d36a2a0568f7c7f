// The hunk box in a scrolled list of files: its header pinned below the file's, the drag zones on
// its body's edges, a drag started there, its measure, focus and commands.
#include "corvane/diff/hunk/hunk_container.h"

#include "corvane/diff/scroll/synchronised_scroll_handler.h"
#include "corvane/diff/support/diff_test_controls.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/resize_handle.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/support/fake_scroll_target.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using diff_test::counting_file_diff;
using diff_test::stack_control;

// Two files of two hunks each in an area 300 by 200: a file header 20 high over hunks of a 15-high
// header and a 100-high body, so file f spans 250 f to 250 (f + 1) and its hunks start 20 and 135
// below its top.
class hunk_box : public testing::Test {
protected:
    // Hunk h of file f ends up as boxes[f * 2 + h], and the same number is logged with its deltas.
    // The content is 1000 high although the files fill only 500, so a 200-high view can reach the
    // offsets used below, up to 300, without being held back.
    void SetUp() override {
        column = new stack_control;
        for (int f = 0; f < 2; ++f) {
            SP<counting_file_diff> diff(new counting_file_diff(
                "f" + std::to_string(f), [](bool) {}, false));
            diff->set_header(sized({0, 0}, {10, 20}).get());
            SP<stack_control> hunks(new stack_control);
            for (int h = 0; h < 2; ++h) {
                SP<hunk_container> hunk(new hunk_container(sized({0, 0}, {10, 15}).get(), 0, nullptr));
                hunk->set_body(sized({0, 0}, {10, 100}).get());
                hunk->line_height = [] { return 10.0; };
                hunk->context_above = 3;
                hunk->context_below = 3;
                // The callbacks only record what was asked for. No lines are added to the body, so
                // the geometry stays the same throughout a drag. The middle value is the edge: 1
                // for above, 2 for below.
                hunk->expand_above = [this, f, h](int32_t d) { deltas.push_back({f * 2 + h, 1, d}); };
                hunk->expand_below = [this, f, h](int32_t d) { deltas.push_back({f * 2 + h, 2, d}); };
                hunks->add_child(hunk.get());
                boxes.push_back(hunk.get());
            }
            diff->set_body(hunks.get());
            column->add_child(diff.get());
            files.push_back(diff.get());
        }
        content = new fake_scroll_target({300, 1000});
        content->add_child(column.get());
        area = new scroll_area_control(content.get(), content.get());
        // The tests read the offset straight after scrolling, so it must not move there gradually.
        area->smooth_scrolling = false;
        window.set_root_control(area.get());
        area->set_bounds({0, 0, 300, 200});
        area->update_layout();
        column->set_bounds({0, 0, 290, 500});
        column->update_layout();
    }
    // Detaches the area while both it and the window exist; members are destroyed in reverse order
    // of declaration, so the area goes before the window.
    void TearDown() override { window.set_root_control(nullptr); }

    // The layout pass after the scroll is what moves the pinned headers, so positions must not be
    // read before it. The assertion catches an offset that was clamped; it leaves only this
    // helper, so the calling test carries on after a failure.
    void scroll(double y) {
        area->scroll_to({0, y}, false, true);
        area->update_layout();
        ASSERT_EQ(area->scroll_offset(true).y, y);
    }
    // The ids of the box's drag zones.
    std::vector<int32_t> zones(hunk_container& box) {
        std::vector<resize_handle> list;
        box.add_resize_handles(list);
        std::vector<int32_t> ids;
        for (const resize_handle& r : list) {
            EXPECT_EQ(r.cursor, 96);
            EXPECT_EQ(r.owner.get(), &box);
            ids.push_back(r.id);
        }
        return ids;
    }
    // A header's top in the scroll content.
    double content_top(control* c) { return visible_rect_in_scroll_areas(area.get(), c).y0; }

    // A positive count asks for more lines and a negative one for fewer, whichever edge it is. The
    // defaulted comparison lets whole vectors be checked at once.
    struct delta {
        int box;
        int edge;
        int32_t lines;
        bool operator==(const delta&) const = default;
    };

    fake_window window;
    SP<stack_control> column;
    SP<fake_scroll_target> content;
    SP<scroll_area_control> area;
    // These plain pointers, like those in boxes, refer to controls in the column's tree and own
    // nothing.
    std::vector<counting_file_diff*> files;
    std::vector<hunk_container*> boxes;
    std::vector<delta> deltas;
};

// A pinned hunk header sits at the offset plus 20 for the file header, but no higher than its
// natural place and no lower than 15 above its hunk's end. The second hunk spans 135 to 250: at
// 130 its header is at 150, and at 240 the wanted 260 is cut to 235.
TEST_F(hunk_box, hunk_headers_pin_just_below_the_file_header) {
    struct step {
        double offset;
        // Where each hunk header's top sits in the content.
        double hunk_top[4];
    };
    const step steps[] = {
        {0, {20, 135, 270, 385}},    {50, {70, 135, 270, 385}}, // below the file header pinned at 50
        {100, {120, 135, 270, 385}}, // the first hunk's header reaches its hunk's bottom
        {130, {120, 150, 270, 385}}, // the second takes over
        {240, {120, 235, 270, 385}}, // and rests at its hunk's bottom as the file leaves
        {300, {120, 235, 320, 385}}, // the next file
        {20, {40, 135, 270, 385}},   // and back
    };
    for (const step& s : steps) {
        scroll(s.offset);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(content_top(boxes[i]->header()), s.hunk_top[i])
                << "offset " << s.offset << " hunk " << i;
        // The first body starts at 35, after 20 of file header and 15 of hunk header. Its view
        // origin follows the scroll offset alone, is negative until the body's top is passed, and
        // ignores where the header is pinned.
        EXPECT_EQ(boxes[0]->body_view_origin().y, s.offset - 35);
    }
}

// In the content the first body spans 35 to 135 and the second 150 to 250. At offset 50 the first
// hunk's header is pinned at 70 to 85, past its body's top. At 140 the second body's top, 150,
// lies behind the file header, which then covers 140 to 160.
TEST_F(hunk_box, drag_zones_need_an_uncovered_edge_inside_the_view) {
    scroll(0);
    EXPECT_EQ(zones(*boxes[0]), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(zones(*boxes[1]), (std::vector<int32_t>{1, 2}));
    std::vector<resize_handle> list;
    boxes[1]->add_resize_handles(list);
    ASSERT_EQ(list.size(), 2u);
    // Zone bounds are in the box's own coordinates and reach 5 to each side of an edge: the body
    // runs from 15 to 115 there, giving 10 to 20 and 110 to 120.
    EXPECT_EQ(list[0].bounds, (rect{0, 10, 290, 20})) << "5 around the body's top edge";
    EXPECT_EQ(list[1].bounds, (rect{0, 110, 290, 120}));

    scroll(50);
    EXPECT_EQ(zones(*boxes[0]), (std::vector<int32_t>{2})) << "its header covers the body's top";
    EXPECT_EQ(zones(*boxes[1]), (std::vector<int32_t>{1, 2}));
    scroll(140);
    EXPECT_EQ(zones(*boxes[1]), (std::vector<int32_t>{2})) << "scrolled above the view";
    scroll(240);
    EXPECT_EQ(zones(*boxes[0]), (std::vector<int32_t>{})) << "entirely above the view";

    // An edge without a callback gets no zone. At offset 240 this body's top, at 400, is inside
    // the view of 240 to 440, so its position is not what removes the zone.
    boxes[3]->expand_above = nullptr;
    boxes[3]->expand_below = nullptr;
    EXPECT_EQ(zones(*boxes[3]), (std::vector<int32_t>{}));
}

// The press at 150 is on the second body's top edge. The moves lie 0.5, 1, 1.5 and 2 lines above
// it, which round to 1, 1, 2, 2, so two deltas of 1 come out and each scrolls the area by 10.
TEST_F(hunk_box, a_drag_on_the_top_edge_adds_lines_and_keeps_them_in_place) {
    scroll(0);
    px_mouse_button_event_t press{};
    press.button = px_button_left;
    press.click_count = 1;
    press.position = {100, 150};
    const SP<drag_handler> drag = boxes[1]->drag_tracking_rect(1, press);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->cursor(), 96);
    px_event_t move(px_event_mouse_move, nullptr);
    for (double y : {145.0, 140.0, 135.0, 130.0}) {
        move.move.position = {100, y};
        drag->pointer_event(move);
    }
    EXPECT_EQ(deltas, (std::vector<delta>{{1, 1, 1}, {1, 1, 1}}));
    EXPECT_EQ(area->scroll_offset(true).y, 20) << "scrolled by the two lines added above";

    // Under the pinned headers the lines come in out of view: no scrolling along.
    deltas.clear();
    // At this offset the box offers no zone for its top edge, yet asking for edge 1 directly still
    // starts a drag. The move from 150 to 130 arrives in one step, so it is a single delta of 2.
    scroll(140);
    const SP<drag_handler> hidden = boxes[1]->drag_tracking_rect(1, press);
    ASSERT_NE(hidden, nullptr);
    move.move.position = {100, 130};
    hidden->pointer_event(move);
    EXPECT_EQ(deltas, (std::vector<delta>{{1, 1, 2}}));
    EXPECT_EQ(area->scroll_offset(true).y, 140);

    // The bottom edge never scrolls.
    deltas.clear();
    // For the bottom edge, moving down adds lines: 150 to 170 is two more.
    const SP<drag_handler> bottom = boxes[1]->drag_tracking_rect(2, press);
    move.move.position = {100, 170};
    bottom->pointer_event(move);
    EXPECT_EQ(deltas, (std::vector<delta>{{1, 2, 2}}));
    EXPECT_EQ(area->scroll_offset(true).y, 140);
    // Only the two edge ids start a drag; another id gives null.
    EXPECT_EQ(boxes[1]->drag_tracking_rect(3, press), nullptr);
}

// The lines are changed during drag_tracking_rect itself, before a pointer event arrives. A
// handler is still returned, and it answers its first event with finished, so moving after the
// double click does not drag.
TEST_F(hunk_box, a_double_click_on_an_edge_shows_ten_lines_more_or_with_shift_fewer) {
    px_mouse_button_event_t press{};
    press.button = px_button_left;
    press.click_count = 2;
    const SP<drag_handler> drag = boxes[0]->drag_tracking_rect(2, press);
    ASSERT_NE(drag, nullptr);
    // The same press is reused with shift added, for the other edge. The callback gets the full
    // -10 although only 3 context lines are set, so the three-line floor of a drag is not applied
    // to this request.
    press.modifiers = px_mod_shift;
    boxes[0]->drag_tracking_rect(1, press);
    EXPECT_EQ(deltas, (std::vector<delta>{{0, 2, 10}, {0, 1, -10}}));
    EXPECT_EQ(drag->pointer_event(px_event_t(px_event_mouse_move, nullptr)), drag_answer::finished);
}

// Width comes from the body alone, so it is 0 until there is one, even under a header 500 wide.
// Height adds up header, spacing and body: 15 + 3 + 40 = 58.
TEST_F(hunk_box, the_preferred_width_is_the_bodys_and_the_commands_are_the_hunks) {
    SP<hunk_container> box(new hunk_container(sized({0, 0}, {500, 15}).get(), 7, nullptr));
    EXPECT_EQ(box->measure({300, 300}).preferred, (vec2{0, 15}));
    box->set_body(sized({0, 0}, {80, 40}).get());
    box->set_spacing(3);
    EXPECT_EQ(box->measure({300, 300}).preferred, (vec2{80, 58}))
        << "the body's width even when the header is wider";
    EXPECT_STREQ(box->class_text(), "hunk_container");
    EXPECT_EQ(box->line_offset(), 7);

    int full_context = 0;
    // A box can be made without a header. The full-context command comes from the box itself and
    // is there before any actions are set.
    SP<hunk_container> with_actions(new hunk_container(nullptr, 0, [&](hunk_container&) { ++full_context; }));
    EXPECT_NE(with_actions->find_command("toggle_full_context"), nullptr);
    EXPECT_EQ(with_actions->find_command("stage_hunk"), nullptr);
    with_actions->find_command("toggle_full_context")->run(value());
    EXPECT_EQ(full_context, 1);
    auto actions = std::make_shared<hunk_actions_handler>();
    with_actions->set_actions(actions);
    // The lookups above ran before the actions were set, so the commands are discarded to have the
    // next lookup build them with the hunk's included. These actions have no callbacks, which
    // shows that hunk_history is listed even without one.
    with_actions->discard_commands();
    EXPECT_NE(with_actions->find_command("stage_hunk"), nullptr);
    EXPECT_NE(with_actions->find_command("hunk_history"), nullptr);
}

// The box changes its answer as soon as a body is set: the row it was holding as focused child is
// no longer reported.
TEST_F(hunk_box, focus_marks_the_header_and_ends_at_a_box_with_a_body) {
    SP<control> row(new control);
    SP<control> label(new control);
    row->add_child(label.get());
    SP<hunk_container> box(new hunk_container(row.get(), 0, nullptr));
    focus(*row, box.get());
    EXPECT_EQ(box->focused_child(), row.get()) << "without a body the focus goes on";
    box->set_body(sized({0, 0}, {10, 10}).get());
    EXPECT_EQ(box->focused_child(), nullptr);
    // The focus notifications are called directly, without a window. The check is on the label
    // inside the row, so the selected mark has to reach the header's descendants and be cleared
    // from them again.
    box->on_focus_gained();
    EXPECT_TRUE(label->attributes() & theme_attribute::selected);
    box->on_focus_lost();
    EXPECT_FALSE(label->attributes() & theme_attribute::selected);
}

// The box is 65 high: a header of 15 and a body of 50 shared by two panes, each 100 wide. The
// outline therefore starts at y 15, below the header, and at x 100 or 0 depending on the focused
// pane.
TEST_F(hunk_box, the_focus_outline_follows_the_focused_side) {
    SP<synchronised_scroll_handler> panes(new synchronised_scroll_handler);
    SP<fake_scroll_target> left(new fake_scroll_target({100, 50}));
    SP<fake_scroll_target> right(new fake_scroll_target({100, 50}));
    panes->add_pane(left.get());
    panes->add_pane(right.get());
    SP<scroll_area_control> body(new scroll_area_control(panes.get(), panes.get()));
    SP<hunk_container> box(new hunk_container(sized({0, 0}, {10, 15}).get(), 0, nullptr));
    box->set_body(body.get());
    box->set_bounds({0, 0, 200, 65});
    box->update_layout();
    focus(*right, panes.get());
    const rect outline = box->focus_highlight_rect();
    EXPECT_EQ(outline.y0, 15);
    EXPECT_EQ(outline.x0, 100) << "the right half";
    EXPECT_EQ(outline.x1 - outline.x0, right->width());
    // The rectangle is asked for again after the focus moves; the one stored above still describes
    // the right pane.
    focus(*left, panes.get());
    EXPECT_EQ(box->focus_highlight_rect().x0, 0);
}

} // namespace
