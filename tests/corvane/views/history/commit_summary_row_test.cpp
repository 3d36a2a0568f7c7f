// History rows laid out with the DejaVu test fonts: badges or the date, the author giving way to
// wide badges, the graph's 30 % cap, the file badge, the message's tool tip, the slide-in on a
// manual clock, the context variables, and badges cleared by an update that brings none.
#include "corvane/views/history/commit_summary_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/concurrency/clock.h"
#include "corvane/operations/graph/commit_summary.h"
#include "corvane/views/history/commit_edges_control.h"
#include "ui/controls/containers/line_container_control.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/widgets/labels/label_with_border_control.h"
#include "ui/widgets/labels/label_with_indent_control.h"
#include "ui/widgets/support/widget_test_support.h"

namespace {

// Sets the node's lane and leaves the other fields at their defaults; a case that wants passing
// lanes sets their bits afterwards.
history_row_lanes lanes_at(int32_t node) {
    history_row_lanes l;
    l.node_lane = node;
    return l;
}

// Both lists are moved into the builder. The second list stays empty and the last two arguments
// stay false and 0, so branches and tags are the only things these tests vary.
std::unique_ptr<commit_annotations_builder> refs(std::vector<annotation_branch> branches,
                                                 std::vector<std::string> tags = {}) {
    return std::make_unique<commit_annotations_builder>(std::move(branches), std::vector<std::string>{},
                                                        std::move(tags), false, 0);
}

// Each test changes just the fields it is about. The defaults describe a row with a short message,
// one file, the node in lane 0 and no refs.
struct row_spec {
    std::string author = "Ada Lovelace";
    std::string message = "Fix the parser";
    uint64_t files = 1;
    history_row_lanes lanes = lanes_at(0);
    std::vector<annotation_branch> branches;
    std::vector<std::string> tags;
    // False leaves the builder's annotations unset, which is a different case from a badge builder
    // whose lists are empty.
    bool with_annotations = true;
};

// With the default null commit the row stands for no commit, which the context variable test
// relies on. The two date strings are the same for every row, so the width of the date never
// differs between cases.
std::unique_ptr<commit_summary_builder> builder_for(const row_spec& spec,
                                                    const commit_summary* commit = nullptr) {
    auto b = std::make_unique<commit_summary_builder>(
        commit, spec.author, "3 days ago", "Fri 12 Dec 2026 10:00", spec.message, spec.files, spec.lanes);
    if (spec.with_annotations)
        b->annotations = refs(spec.branches, spec.tags);
    return b;
}

class commit_summary_row_test : public widget_font_test {
protected:
    // Held by the fixture because rows are handed the raw pointer; this reference keeps the theme
    // alive for the whole test body.
    SP<fake_theme> theme{new fake_theme};

    // Brings a row to its laid-out state: theme first, since text is measured with it, then
    // bounds, then layout, after which positions can be read. The second SP is made from a raw
    // pointer that the first one still holds, so the reference count has to live in the control
    // itself.
    SP<commit_summary_control> make_row(commit_summary_builder& b, double width, double height = 36) {
        SP<control> made = b.create();
        SP<commit_summary_control> row(static_cast<commit_summary_control*>(made.get()));
        row->set_theme(theme.get());
        row->set_bounds({0, 0, width, height});
        row->update_layout();
        return row;
    }
};

TEST_F(commit_summary_row_test, the_second_line_shows_badges_or_the_date_and_the_author_gives_way) {
    // The widths in the cases are plain pixel numbers, so the scale is pinned to 1.
    ui_scale_guard scale(1);
    struct layout_case {
        const char* name;
        row_spec spec;
        double width;
        bool date_shown;
        bool author_visible;
        bool author_narrowed;
    };
    row_spec plain;
    row_spec with_refs;
    with_refs.branches = {{"main", true}};
    row_spec many_refs;
    many_refs.branches = {{"feature/a-long-branch-name", true}, {"release/2026-12", false}};
    many_refs.tags = {"v1.0.0-rc1"};
    row_spec no_builder;
    no_builder.with_annotations = false;
    // The plain row at 150 shows that the date can be missing without any badge taking its place.
    // The last two cases share their refs: at 320 the author is cut, at 200 it disappears.
    const layout_case cases[] = {
        {"no refs: the date", plain, 600, true, true, false},
        {"no badge builder: the date", no_builder, 600, true, true, false},
        {"refs: badges and no date", with_refs, 600, false, true, false},
        {"no room for the date", plain, 150, false, true, false},
        {"wide badges narrow the author", many_refs, 320, false, true, true},
        {"wider badges hide it", many_refs, 200, false, false, false},
    };
    for (const layout_case& c : cases) {
        const auto b = builder_for(c.spec);
        const SP<commit_summary_control> row = make_row(*b, c.width);
        // Whether the date is shown is read from its parent: a label that is not part of the badge
        // line is not on the row.
        EXPECT_EQ(row->time_label().parent() == &row->badge_line(), c.date_shown) << c.name;
        EXPECT_EQ(row->author_label().visible(), c.author_visible) << c.name;
        // The narrowed flag means nothing for a hidden author, so the width is compared only when
        // the label is visible.
        if (c.author_visible) {
            // Measuring with 1000 pixels on offer gives the author's natural width; a label laid
            // out narrower than that has given way.
            const double full = row->author_label().measure({1000, 100}).preferred.x;
            EXPECT_EQ(row->author_label().width() < full, c.author_narrowed) << c.name;
        }
        const rect line = row->badge_line().bounds();
        // Badges may end before the right edge but must not cross it. With the date the line ends
        // exactly there, at 600 in a row 600 wide.
        EXPECT_LE(line.x1, c.width) << c.name;
        if (c.date_shown)
            EXPECT_EQ(line.x1, c.width) << c.name << ": right-aligned";
    }
}

TEST_F(commit_summary_row_test, a_wide_graph_takes_at_most_thirty_percent_of_the_row) {
    ui_scale_guard scale(1);
    row_spec narrow_graph;
    row_spec wide_graph;
    // The node sits in lane 30 and lanes 0 to 7 pass through, which makes the graph wider than its
    // share of a 400 pixel row.
    wide_graph.lanes = lanes_at(30);
    wide_graph.lanes.passing = 0xFF;
    const auto nb = builder_for(narrow_graph);
    const SP<commit_summary_control> small = make_row(*nb, 400);
    // 30 % of 400 is 120. The limit depends on the row's width alone, so it also holds for a graph
    // that needs less.
    EXPECT_EQ(small->edges().available_width(), 120);
    // Below the cap the message follows the graph with a gap of one pixel, rounded up to a whole
    // pixel: a graph of 20.5 would put it at 22.
    EXPECT_EQ(small->message_row().bounds().x0, std::ceil(small->edges().graph_width() + 1));
    const auto wb = builder_for(wide_graph);
    const SP<commit_summary_control> wide = make_row(*wb, 400);
    EXPECT_GT(wide->edges().graph_width(), 120);
    // The capped width of 120 plus the one pixel gap. The edges control itself keeps its full
    // graph width, so its bounds reach past the point where the message starts.
    EXPECT_EQ(wide->message_row().bounds().x0, 121);
    EXPECT_EQ(wide->edges().bounds().x1, wide->edges().graph_width());
}

TEST_F(commit_summary_row_test, the_file_badge_shows_counts_above_one) {
    ui_scale_guard scale(1);
    row_spec spec;
    const auto b = builder_for(spec);
    const SP<commit_summary_control> row = make_row(*b, 400);
    // The order matters because one row is reused: the badge is added, removed, stays away at 0,
    // comes back with a new number and is removed again.
    for (uint64_t count : {2, 1, 0, 7, 1}) {
        spec.files = count;
        builder_for(spec)->update(*row);
        const bool shown = row->file_annotation().parent() == &row->message_row();
        EXPECT_EQ(shown, count > 1) << count;
        if (shown) {
            EXPECT_EQ(row->file_annotation().text(), std::to_string(count));
            EXPECT_EQ(row->file_annotation().tool_tip(), std::to_string(count) + " modified files");
        }
    }
}

TEST_F(commit_summary_row_test, only_a_message_that_is_cut_carries_its_text_as_tool_tip) {
    ui_scale_guard scale(1);
    row_spec fits;
    row_spec cut;
    cut.message = "A very long first line of a commit message that cannot fit in a narrow history row";
    const auto fb = builder_for(fits);
    // The row is a temporary that lives to the end of this statement, long enough for the tool tip
    // to be compared.
    EXPECT_EQ(make_row(*fb, 400)->message_label().tool_tip(), "");
    const auto cb = builder_for(cut);
    const SP<commit_summary_control> row = make_row(*cb, 400);
    EXPECT_EQ(row->message_label().tool_tip(), cut.message);
    EXPECT_TRUE(row->message_label().faded());
}

TEST_F(commit_summary_row_test, a_new_row_slides_its_message_in_after_a_pause) {
    ui_scale_guard scale(1);
    // Nothing advances this clock during the test, so the time read after the row is made is also
    // the time at which its slide began.
    manual_tick_clock clock{1000};
    set_animation_clock(&clock);
    row_spec spec;
    auto b = builder_for(spec);
    b->animate_in = true;
    const SP<commit_summary_control> row = make_row(*b, 400);
    const double start = animation_time();
    const rect shifted = row->message_row().bounds();
    const double final_x0 = std::ceil(row->edges().graph_width() + 1);
    // The message starts one full row width to the right of its final place.
    EXPECT_EQ(shifted.x0, final_x0 + 400);
    struct keyframe_case {
        double at;
        double x0;
    };
    // The message rests for 0.15 s and then travels for 0.1 s. At 0.2 s it is halfway, 200 pixels
    // from its final place, and at 0.25 s it has arrived.
    for (const keyframe_case k :
         {keyframe_case{0, shifted.x0}, keyframe_case{0.15, shifted.x0},
          keyframe_case{0.2, (shifted.x0 + final_x0) / 2}, keyframe_case{0.25, final_x0}}) {
        row->message_row().advance_animations(start + k.at);
        EXPECT_DOUBLE_EQ(row->message_row().bounds().x0, k.x0) << k.at;
    }
    // The clock is a local, so the global pointer to it has to be dropped before the test returns.
    set_animation_clock(nullptr);
}

TEST_F(commit_summary_row_test, a_commit_row_names_its_commit_in_context_variables) {
    commit_summary node;
    const char* hex = "0123456789abcdef0123456789abcdef01234567";
    // Takes a begin and an end pointer; 40 hex digits make a full id.
    node.id = ostrel::object_id_from_hex(hex, hex + 40);
    row_spec spec;
    const auto b = builder_for(spec, &node);
    const SP<commit_summary_control> row = make_row(*b, 400);
    context_variable_map map;
    row->add_context_variables(map, nullptr);
    EXPECT_EQ(map["commit"], hex);
    EXPECT_EQ(map["short_commit"], "01234567");
    context_variable_map none;
    // Built without a commit, so the row must add no variables at all, not even empty ones.
    const auto plain = builder_for(spec);
    make_row(*plain, 400)->add_context_variables(none, nullptr);
    EXPECT_TRUE(none.empty());
}

TEST_F(commit_summary_row_test, an_update_without_badges_clears_the_refs_of_a_reused_row) {
    ui_scale_guard scale(1);
    row_spec tagged;
    tagged.branches = {{"main", true}};
    tagged.tags = {"v1"};
    const auto b = builder_for(tagged);
    const SP<commit_summary_control> row = make_row(*b, 600);
    ASSERT_NE(row->annotations(), nullptr);
    EXPECT_FALSE(row->annotations()->badges().empty());

    // The row now shows the uncommitted changes: no badges, and the date may come back.
    row_spec working;
    working.with_annotations = false;
    // The same row object goes from one content to another. Layout has to run again before the
    // date is checked, since its place depends on the room available.
    builder_for(working)->update(*row);
    row->update_layout();
    EXPECT_EQ(row->annotations(), nullptr);
    // A null accessor alone would not prove that the badges are gone, so the children of the line
    // are searched for a leftover control as well.
    for (control* c = row->badge_line().first_child(); c; c = c->next_sibling())
        EXPECT_EQ(dynamic_cast<commit_annotations_control*>(c), nullptr);
    EXPECT_EQ(row->time_label().parent(), &row->badge_line());

    // A highlighted row marks its message.
    auto head = builder_for(tagged);
    // This third update brings the refs back, so a row that was once cleared must be able to get
    // badges again.
    head->highlighted = true;
    head->update(*row);
    EXPECT_NE(row->message_label().attributes() & theme_attribute::highlighted, 0u);
    ASSERT_NE(row->annotations(), nullptr);
}

} // namespace
