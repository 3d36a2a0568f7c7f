// Dragging a hunk's edge: line deltas from pointer moves, the three-line floor, the scroll that
// keeps the shown lines in place at the top edge, and how the drag ends.
#include "corvane/diff/hunk/context_drag_handler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A scroll source that records where it was told to scroll.
class recording_source : public scroll_data_source {
public:
    // Starting at 500 leaves room on both sides, so a scroll in either direction would show as a
    // changed number.
    vec2 offset{0, 500};
    std::vector<double> scrolled_to;
    void subscribe(subscriber*) override {}
    void unsubscribe(subscriber*) override {}
    // The new offset is stored as well as logged, so a later compensation builds on the earlier
    // one: 512 and then 524, instead of 512 twice. An animated scroll fails the test, because the
    // content has to move together with the lines being added.
    void scroll_to(vec2 o, bool animate, bool) override {
        EXPECT_FALSE(animate);
        offset = o;
        scrolled_to.push_back(o.y);
    }
    vec2 scroll_offset(bool) override { return offset; }
    vec2 content_size() override { return {100, 5000}; }
    vec2 viewport_size() override { return {100, 200}; }
    vec2 line_step() override { return {10, 10}; }
    void bar_hover_changed(scroll_bar_control*, bool) override {}
};

// Only y matters to these tests; x stays at 50.
px_event_t move_to(double y) {
    px_event_t e(px_event_mouse_move, nullptr);
    e.move.position = {50, y};
    return e;
}

TEST(context_drag, pointer_moves_become_line_deltas) {
    struct drag_case {
        const char* name;
        bool top;
        int32_t start;
        std::vector<double> moves; // pointer y, pressed at 100, line height 10
        std::vector<int32_t> want;
    };
    const drag_case cases[] = {
        {"top edge up two lines, a line at a time", true, 3, {95, 90, 85, 80}, {1, 1}},
        {"top edge up two lines at once", true, 3, {80}, {2}},
        {"halves away from zero", true, 3, {85}, {2}},
        {"top edge down never goes below three", true, 3, {110, 130, 160}, {}},
        {"bottom edge down and back", false, 3, {110, 120, 105, 100}, {1, 1, -1, -1}},
        {"bottom edge up stops at three", false, 5, {90, 70, 40, 120}, {-1, -1, 4}},
        {"an edge showing fewer than three does not grow on its own", false, 1, {101, 97, 110}, {1}},
    };
    for (const drag_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> deltas;
        SP<context_drag_handler> drag(new context_drag_handler(
            [&](int32_t d) { deltas.push_back(d); }, c.start, 10, c.top, {50, 100}, nullptr, false));
        // A move that yields no delta, such as one stopped at the floor, is still answered as
        // handled, so the drag goes on.
        for (double y : c.moves)
            EXPECT_EQ(drag->pointer_event(move_to(y)), drag_answer::handled);
        EXPECT_EQ(deltas, c.want);
        EXPECT_EQ(drag->cursor(), 96);
    }
}

// Lines are 12 high here and the press is at 300, so 288 and 276 are one and two lines up. With
// compensation each added line moves the source by its height, from 500 to 512 to 524. The flag
// turns off only the scrolling; the deltas are the same in both rounds.
TEST(context_drag, the_top_edge_scrolls_along_unless_told_not_to) {
    for (bool no_compensation : {false, true}) {
        SCOPED_TRACE(no_compensation);
        recording_source source;
        std::vector<int32_t> deltas;
        SP<context_drag_handler> drag(new context_drag_handler([&](int32_t d) { deltas.push_back(d); }, 3, 12,
                                                               true, {0, 300}, &source, no_compensation));
        drag->pointer_event(move_to(288));
        drag->pointer_event(move_to(276));
        EXPECT_EQ(deltas, (std::vector<int32_t>{1, 1}));
        const std::vector<double> want =
            no_compensation ? std::vector<double>() : std::vector<double>{512, 524};
        EXPECT_EQ(source.scrolled_to, want);
    }
}

TEST(context_drag, a_release_or_escape_ends_the_drag_and_keeps_the_lines) {
    std::vector<int32_t> deltas;
    SP<context_drag_handler> drag(new context_drag_handler([&](int32_t d) { deltas.push_back(d); }, 3, 10,
                                                           false, {0, 0}, nullptr, false));
    drag->pointer_event(move_to(20));
    px_event_t press(px_event_mouse_button, nullptr);
    press.button.button = px_button_left;
    press.button.click_count = 1;
    EXPECT_EQ(drag->pointer_event(press), drag_answer::handled) << "a press goes on";
    px_event_t other_key(px_event_key, nullptr);
    other_key.key.down = true;
    other_key.key.key_code = 'a';
    EXPECT_EQ(drag->pointer_event(other_key), drag_answer::handled);
    px_event_t escape(px_event_key, nullptr);
    escape.key.down = true;
    escape.key.key_code = px_key_escape;
    EXPECT_EQ(drag->pointer_event(escape), drag_answer::finished);
    EXPECT_EQ(deltas, (std::vector<int32_t>{2})) << "nothing is taken back";

    // A button event with a click count of 0 is a release; the same event with 1 was a press and
    // left the drag running.
    press.button.click_count = 0;
    EXPECT_EQ(drag->pointer_event(press), drag_answer::finished) << "a release ends it";
}

} // namespace
