// The graph cell of a history row on the recording context: lane widths and the graph's width,
// which halves of a lane are drawn and how, curve colours, the node's forms, the overflow fade, the
// palette's clamps, and the left click that toggles a merge only inside the graph's room.
#include "corvane/views/history/commit_edges_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/support/recording_render_context.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/widgets/support/widget_test_support.h"
#include "ui/window/support/window_test_support.h"

namespace {

using test_support::recorded_call;
using test_support::recording_render_context;

// The 1 is widened before the shift, because shifting a plain int would be undefined for the upper
// lanes of a 64-bit mask.
constexpr uint64_t lane(int i) {
    return uint64_t(1) << i;
}

// The bounds are 200 wide whatever available is, so tests can tell the room granted to the graph
// from the control's own width. The default height of 30 puts the middle of the row at 15.
SP<commit_edges_control> make_edges(const history_row_lanes& lanes, double available = 100, double h = 30) {
    SP<commit_edges_control> edges(new commit_edges_control);
    edges->set_lanes(lanes);
    edges->set_available_width(available);
    edges->set_bounds({0, 0, 200, h});
    return edges;
}

// Returns the arguments in the order the calls were recorded, so comparing whole vectors also
// checks the drawing order.
std::vector<std::string> arguments_of(const recording_render_context& r, const std::string& operation) {
    std::vector<std::string> out;
    for (const recorded_call& c : r.calls_of(operation))
        out.push_back(c.arguments);
    return out;
}

// The four masks hold one bit per lane and are built with lane(). The node is switched on here; a
// test for a row without one has to clear draw_node afterwards.
history_row_lanes record(int32_t node, uint64_t joining = 0, uint64_t branching = 0, uint64_t passing = 0,
                         uint64_t pending = 0, bool new_lane = false, bool root = false) {
    history_row_lanes l;
    l.node_lane = node;
    l.draw_node = 1;
    l.new_lane = new_lane;
    l.root = root;
    l.joining = joining;
    l.branching = branching;
    l.passing = passing;
    l.pending = pending;
    return l;
}

TEST(commit_edges_control, lanes_narrow_as_their_nominal_start_nears_the_available_width) {
    ui_scale_guard scale(1);
    const SP<commit_edges_control> edges = make_edges(record(0));
    // Nominal starts are 10 apart, so with 100 units available lane 5, starting at 50, is the
    // first to narrow; from lane 8 on the width stays at 3 in this range.
    const double widths[] = {10, 10, 10, 10, 10, 5, 5, 4, 3, 3, 3};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(edges->lane_width(i), widths[i]) << "lane " << i;
    EXPECT_EQ(edges->lane_centre_x(0), 5);
    EXPECT_EQ(edges->lane_centre_x(5), 52.5);
    // Centres add up the real widths, not the nominal ones: 5 * 10 + 5 + 5 + 4 = 64 is the start
    // of lane 8, and half its width of 3 gives 65.5.
    EXPECT_EQ(edges->lane_centre_x(8), 65.5);

    struct width_case {
        history_row_lanes lanes;
        double expected;
    };
    // The expected width is the centre of the rightmost lane that counts, plus 12. A node in lane
    // 1 branching to lane 4 gives 45 + 12.
    const width_case cases[] = {
        {record(0), 5 + 12},
        {record(2, lane(1)), 25 + 12},
        {record(1, 0, lane(4)), 45 + 12},
        {record(0, 0, 0, lane(3)), 35 + 12},
        // A pending lane does not widen the graph; a node of -1 counts lane 0.
        {record(0, 0, 0, 0, lane(6)), 5 + 12},
        {record(-1), 5 + 12},
    };
    for (const width_case& c : cases) {
        // One control serves all the cases, so the width must follow set_lanes and not keep an
        // earlier result.
        edges->set_lanes(c.lanes);
        EXPECT_EQ(edges->graph_width(), c.expected) << c.lanes.node_lane;
    }
}

TEST(commit_edges_control, halves_are_solid_or_dashed_by_pending_new_lane_and_root) {
    ui_scale_guard scale(1);
    // Lane 0 at x 5.5 (centre 5 plus half the one-unit stroke), mid 15 in a 30-high row; red
    // palette entry: solid ff0000ff, half-alpha dashed 7f0000ff.
    struct halves_case {
        const char* name;
        history_row_lanes lanes;
        std::vector<std::string> lines;
    };
    // The upper half runs from 0 to 15 and the lower from 15 to 30; where both have the same style
    // they are one line. A new lane drops the upper half and a root the lower, but with both set
    // the upper half is still drawn.
    const halves_case cases[] = {
        {"plain commit", record(0), {"(5.5,0)-(5.5,30) color=ff0000ff width=1 kind=0"}},
        {"branch tip", record(0, 0, 0, 0, 0, true), {"(5.5,15)-(5.5,30) color=ff0000ff width=1 kind=0"}},
        {"root", record(0, 0, 0, 0, 0, false, true), {"(5.5,0)-(5.5,15) color=ff0000ff width=1 kind=0"}},
        {"new lane and root",
         record(0, 0, 0, 0, 0, true, true),
         {"(5.5,0)-(5.5,15) color=ff0000ff width=1 kind=0"}},
        {"pending head reached",
         record(0, 0, 0, 0, lane(0)),
         {"(5.5,0)-(5.5,15) color=7f0000ff width=1 kind=1",
          "(5.5,15)-(5.5,30) color=ff0000ff width=1 kind=0"}},
        {"pending lane passing by",
         record(1, 0, 0, lane(0), lane(0)),
         {"(5.5,0)-(5.5,30) color=7f0000ff width=1 kind=1",
          "(15.5,0)-(15.5,30) color=ff0080ff width=1 kind=0"}},
        {"pending new head",
         record(0, 0, 0, 0, lane(0), true),
         {"(5.5,15)-(5.5,30) color=7f0000ff width=1 kind=1"}},
    };
    for (const halves_case& c : cases) {
        const SP<commit_edges_control> edges = make_edges(c.lanes);
        // A fresh recorder for each case keeps the calls of earlier cases out of the comparison.
        recording_render_context r;
        edges->draw(r, edges->local_rect());
        EXPECT_EQ(arguments_of(r, "draw_line"), c.lines) << c.name;
        // Both halves and all lanes share one batch, and the next check makes sure that draw has
        // closed what it opened.
        EXPECT_EQ(r.calls_of("begin_line_batch").size(), 1u) << c.name;
        EXPECT_EQ(r.open_batches(2), 0) << c.name;
    }
}

TEST(commit_edges_control, curves_take_the_colour_of_their_far_lane) {
    ui_scale_guard scale(1);
    // Node in lane 1 (x 15.5); a lane joins from lane 3 (x 35.5) and one branches to lane 2 (x 25.5),
    // whose pending bit makes the branch dashed at half alpha.
    const SP<commit_edges_control> edges = make_edges(record(1, lane(3), lane(2), 0, lane(2)));
    recording_render_context r;
    edges->draw(r, edges->local_rect());
    // Both curves start at the node's centre, 15 down. The branch ends at the bottom of lane 2 and
    // is drawn first; the joining lane ends at the top of lane 3. Their inner points lie halfway
    // in height: 22.5 for the branch, 7.5 for the join.
    EXPECT_EQ(arguments_of(r, "draw_bezier"),
              (std::vector<std::string>{
                  "(15.5,15) (16.5,22.5) (25.5,22.5) (25.5,30) color=7f00ffff width=1 kind=1",
                  "(15.5,15) (16.5,7.5) (35.5,7.5) (35.5,0) color=ff00ff00 width=1 kind=0",
              }));
}

TEST(commit_edges_control, nodes_are_filled_or_hollow_with_an_inner_dot_when_expanded) {
    ui_scale_guard scale(1);
    struct node_case {
        const char* name;
        bool expandable;
        bool collapsed;
        std::vector<std::string> rects;
    };
    // Node colour orange (lane 1); the background of a control without themed ancestors is white.
    const node_case cases[] = {
        {"plain",
         false,
         false,
         {"(11,11,20,20) fill=ff0080ff radii=2,2,2,2 border=0:00000000,0:00000000,0:00000000,0:00000000"}},
        {"expanded merge",
         true,
         false,
         {"(11,11,20,20) fill=ffffffff radii=2,2,2,2 border=1:ffff8000,1:ffff8000,1:ffff8000,1:ffff8000",
          "(13,13,18,18) fill=ff0080ff radii=2,2,2,2 border=0:00000000,0:00000000,0:00000000,0:00000000"}},
        {"collapsed merge",
         true,
         true,
         {"(11,11,20,20) fill=ffffffff radii=2,2,2,2 border=1:ffff8000,1:ffff8000,1:ffff8000,1:ffff8000"}},
    };
    for (const node_case& c : cases) {
        const SP<commit_edges_control> edges = make_edges(record(1));
        edges->set_expandable(c.expandable);
        edges->set_collapsed(c.collapsed);
        recording_render_context r;
        edges->draw(r, edges->local_rect());
        EXPECT_EQ(arguments_of(r, "draw_rounded_rect"), c.rects) << c.name;
    }
    // A row without a node and with no lane bits draws nothing, though its node lane of -1 would
    // count as lane 0 for the width.
    history_row_lanes terminator = record(-1);
    terminator.draw_node = 0;
    const SP<commit_edges_control> edges = make_edges(terminator);
    recording_render_context r;
    edges->draw(r, edges->local_rect());
    EXPECT_TRUE(r.calls_of("draw_rounded_rect").empty());
    EXPECT_TRUE(r.calls_of("draw_line").empty());
}

TEST(commit_edges_control, a_graph_wider_than_its_room_fades_out_before_it) {
    ui_scale_guard scale(1);
    // Graph width 5 + 12 = 17 against 10 units of room.
    const SP<commit_edges_control> edges = make_edges(record(0), 10);
    recording_render_context r;
    edges->draw(r, edges->local_rect());
    // The background is laid over the graph from right to left: one strip from the end of the room
    // to the end of the control, then five strips one unit wide. Their alpha falls from dc to 50,
    // so the graph grows clearer towards x 5.
    EXPECT_EQ(arguments_of(r, "draw_rect"), (std::vector<std::string>{
                                                "(10,0,200,30) color=dcffffff texture=0 source=(0,0)-(0,0)",
                                                "(9,0,10,30) color=c8ffffff texture=0 source=(0,0)-(0,0)",
                                                "(8,0,9,30) color=aaffffff texture=0 source=(0,0)-(0,0)",
                                                "(7,0,8,30) color=8cffffff texture=0 source=(0,0)-(0,0)",
                                                "(6,0,7,30) color=6effffff texture=0 source=(0,0)-(0,0)",
                                                "(5,0,6,30) color=50ffffff texture=0 source=(0,0)-(0,0)",
                                            }));
    // Room of exactly 17 equals the graph's width and needs no fade; only a wider graph gets one.
    const SP<commit_edges_control> roomy = make_edges(record(0), 17);
    recording_render_context wide;
    roomy->draw(wide, roomy->local_rect());
    EXPECT_TRUE(wide.calls_of("draw_rect").empty());
}

TEST(commit_edges_control, palette_size_and_line_width_are_clamped) {
    ui_scale_guard scale(2);
    const SP<commit_edges_control> edges = make_edges(record(9));
    // The default stroke of one unit is doubled by the scale of 2.
    EXPECT_EQ(edges->line_width(), 2);
    struct count_case {
        uint32_t set;
        uint32_t stored;
    };
    // The count is held between 1 and 8, so a lane modulo the count is always defined.
    for (const count_case c : {count_case{0, 1}, count_case{20, 8}, count_case{3, 3}}) {
        set_property(*edges, "num_colors", value(int64_t(c.set)));
        EXPECT_EQ(edges->num_colors(), c.stored) << c.set;
    }
    struct width_case {
        double set;
        double stored;
    };
    // The value is clamped to 1 to 3 units first and scaled afterwards: 0.5 becomes 1 and is
    // stored as 2, 5 becomes 3 and is stored as 6, while 1.5 is only doubled.
    for (const width_case c : {width_case{0.5, 2}, width_case{5, 6}, width_case{1.5, 3}}) {
        set_property(*edges, "line_width", value(c.set));
        EXPECT_EQ(edges->line_width(), c.stored) << c.set;
    }
    // One colour: lane 9 and its node use color0.
    set_property(*edges, "num_colors", value(int64_t(1)));
    recording_render_context r;
    edges->draw(r, edges->local_rect());
    // Only the colour is searched for, since the coordinates and widths also depend on the scale
    // and on the line width left by the loop above.
    for (const recorded_call& c : r.calls_of("draw_line"))
        EXPECT_NE(c.arguments.find("color=ff0000ff"), std::string::npos) << c.arguments;
    ASSERT_EQ(r.calls_of("draw_rounded_rect").size(), 1u);
    EXPECT_NE(r.calls_of("draw_rounded_rect")[0].arguments.find("fill=ff0000ff"), std::string::npos);
}

// The graph in a row-sized root, so that the window hands it pointer events.
class edges_host : public control {
public:
    SP<commit_edges_control> edges{new commit_edges_control};
    edges_host() { add_child(edges.get()); }
    // The graph starts at x 20 in the window, so window positions are 20 more than its own: 40 is
    // 20 inside the graph, 100 is 80.
    void on_layout() override { edges->set_bounds({20, 0, 220, 30}); }
};

class commit_edges_click_test : public window_test {};

TEST_F(commit_edges_click_test, a_left_click_toggles_only_inside_the_available_width) {
    const SP<edges_host> host(new edges_host);
    int toggles = 0;
    // The room of 50 is much less than the 200 units of bounds, which leaves a stretch that
    // belongs to the control but not to the graph.
    host->edges->set_available_width(50);
    host->edges->set_toggle([&] { ++toggles; });
    window_impl* w = open(host.get(), 240, 30);
    ASSERT_NE(w, nullptr);
    px_window_t* native = w->native_window();

    pointer_move(native, {40, 10});
    EXPECT_TRUE(host->edges->hover());
    pointer_press(native, {40, 10});
    pointer_release(native, {40, 10});
    // A press and its release together count as one toggle.
    EXPECT_EQ(toggles, 1);

    // Left of the limit (20 + 50) toggles, right of it not.
    pointer_move(native, {100, 10});
    // The pointer is still within the control's bounds, which reach to 220, yet hover ends where
    // the available width does.
    EXPECT_FALSE(host->edges->hover());
    pointer_press(native, {100, 10});
    pointer_release(native, {100, 10});
    EXPECT_EQ(toggles, 1);

    // Other buttons go on to the row; without a toggle a click is still taken and does nothing.
    EXPECT_FALSE(host->edges->handle_event(mouse_button_event(native, {40, 10}, px_button_right, 1)));
    host->edges->set_toggle(nullptr);
    EXPECT_TRUE(host->edges->handle_event(mouse_button_event(native, {40, 10}, px_button_left, 1)));
    pointer_release(native, {40, 10});
    EXPECT_EQ(toggles, 1);
}

} // namespace
