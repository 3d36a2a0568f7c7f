// The merge helper over the option bits and whether a fast-forward is possible: its rows, the
// command it previews and posts, the options its commands read, and its heading.
#include "corvane/page_render/merge/merge_helper.h"

#include "../support/builder_cast.h"
#include "../support/frame_fixture.h"
#include "platform/window/key_binding.h"
#include "ui/builders/containers/context_variable_builder.h"
#include "ui/builders/containers/grid_container_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/controls/small_builders.h"
#include "ui/builders/controls/tab_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using page_test::as;

// Renders the merge helper from page state and reads the resulting builder tree by child position,
// without making controls. The constructor sets up a merge of origin/topic into main that can
// fast-forward, and tests then change the option bits or the merge base. The reading helpers go
// through render(), which replaces the tree in `built`, so a reference into the tree is valid only
// until the next helper call. Clicks are checked through the messages they leave in `posted`,
// which tests clear before a click.
struct merge_helper_test : ::testing::Test, page_test::frame_fixture {
    std::unique_ptr<control_builder> built;

    // head_ref holds a full ref name, while the heading shows "main". The 2 is the count of
    // incoming commits, and fast-forward starts as possible, so all four option rows are shown
    // unless a test changes that.
    merge_helper_test() {
        page.head_ref.symbolic = true;
        page.head_ref.target = "refs/heads/main";
        page.merge_helper_target = {true, "origin/topic", {}};
        page.merge_base_result = {true, 2, true};
    }
    context_variable_builder& render() {
        // Assigning `built` destroys the previous tree together with the builders that earlier
        // calls returned references to.
        built = render_merge_helper(page_render_call{page, client, changes, post(), {}, nullptr});
        return as<context_variable_builder>(built.get());
    }
    // Children by position: 0 the heading grid, 1 the option rows, 2 the preview and help block, 3
    // the buttons. A change of this order breaks the helpers and tests that index into it.
    linear_container_builder& column() { return as<linear_container_builder>(render().child.get()); }
    // (option text, disabled, checked) of each row shown.
    struct option_row {
        std::string text;
        bool disabled;
        bool checked;
        // Lets EXPECT_EQ compare whole vectors, so a missing, extra or reordered row fails just as
        // a wrong flag does.
        bool operator==(const option_row&) const = default;
    };
    std::vector<option_row> option_rows() {
        std::vector<option_row> rows;
        auto& list = as<linear_container_builder>(column().children[1].get());
        EXPECT_STREQ(list.theme_class, "merge_options_container");
        for (auto& child : list.children) {
            // Each row holds its checkbox first and its label second; the label's text includes
            // two trailing blanks, which the expected rows repeat.
            auto& row = as<linear_container_builder>(child.get());
            auto& box = as<checkbox_builder>(row.children[0].get());
            rows.push_back({as<link_label_builder>(row.children[1].get()).text, box.disabled, box.checked});
        }
        return rows;
    }
    std::string preview() {
        auto& block = as<linear_container_builder>(column().children[2].get());
        auto& line = as<linear_container_builder>(block.children[0].get());
        // Joins the two labels of the line, so the expectation covers the sentence as read and not
        // the place where it is split.
        return as<label_builder>(line.children[0].get()).text +
               as<label_builder>(line.children[1].get()).text;
    }
    std::string help() {
        auto& block = as<linear_container_builder>(column().children[2].get());
        // The help text is the second child of the same block whose first child is the preview
        // line.
        return as<label_builder>(block.children[1].get()).text;
    }
    // Starts from an empty map, so the result holds just what the helper's builder adds for its
    // commands.
    std::map<std::string, std::string> variables() {
        context_variable_map map;
        render().fill_variables(map);
        return {map.begin(), map.end()};
    }
};

TEST_F(merge_helper_test, options_by_bits_and_fast_forward) {
    struct row {
        // Bit values as the cases show them: 1 is --no-ff, 2 is --squash, 4 is --no-commit and 8
        // is --allow-unrelated-histories. So 5 means --no-ff with --no-commit, and 14 means the
        // other three without --no-ff.
        uint8_t bits;
        bool fast_forward;
        std::vector<option_row> options;
        const char* preview;
        const char* help;
        const char* options_json;
    };
    const option_row no_ff{"--no-ff  ", false, false};
    const option_row no_commit{"--no-commit  ", false, false};
    const option_row squash{"--squash  ", false, false};
    const option_row unrelated{"--allow-unrelated-histories  ", false, false};
    // Takes the row by value, so the four base rows stay unchecked and enabled for the cases that
    // follow.
    auto with = [](option_row r, bool disabled, bool checked) {
        r.disabled = disabled;
        r.checked = checked;
        return r;
    };
    // The rules behind the cases: --no-ff has a row only while a fast-forward is possible;
    // --squash disables --no-ff and --no-commit, and they in turn disable --squash. With 14 both
    // sides are set, so --no-commit and --squash are each checked and disabled. The help text puts
    // squash first, then --no-ff, then whether a fast-forward is possible. For 14 the preview
    // names --squash before --no-commit, while the JSON list follows the order of the rows.
    const row rows[] = {
        {0,
         true,
         {no_ff, no_commit, squash, unrelated},
         "Runs git command git merge origin/topic",
         "fast-forward merge - no merge commits will be created",
         "[]"},
        {0,
         false,
         {no_commit, squash, unrelated},
         "Runs git command git merge origin/topic",
         "fast-forward merge not possible - a merge commit will be created",
         "[]"},
        {1,
         true,
         {with(no_ff, false, true), no_commit, with(squash, true, false), unrelated},
         "Runs git command git merge --no-ff origin/topic",
         "fast-forward merge disabled - a merge commit will be created",
         "[\"--no-ff\"]"},
        {2,
         true,
         {with(no_ff, true, false), with(no_commit, true, false), with(squash, false, true), unrelated},
         "Runs git command git merge --squash origin/topic",
         "squash merge - all changes will be squashed into a regular commit",
         "[\"--squash\"]"},
        {5,
         true,
         {with(no_ff, false, true), with(no_commit, false, true), with(squash, true, false), unrelated},
         "Runs git command git merge --no-ff --no-commit origin/topic",
         "fast-forward merge disabled - a merge commit will be created",
         "[\"--no-ff\",\"--no-commit\"]"},
        {14,
         false,
         {with(no_commit, true, true), with(squash, true, true), with(unrelated, false, true)},
         "Runs git command git merge --squash --no-commit --allow-unrelated-histories origin/topic",
         "squash merge - all changes will be squashed into a regular commit",
         "[\"--no-commit\",\"--squash\",\"--allow-unrelated-histories\"]"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.bits) + (r.fast_forward ? " ff" : " no ff"));
        // Both values must be set before the helpers run, as each helper renders the page anew.
        page.merge_options = r.bits;
        page.merge_base_result.fast_forward = r.fast_forward;
        EXPECT_EQ(option_rows(), r.options);
        EXPECT_EQ(preview(), r.preview);
        EXPECT_EQ(help(), r.help);
        const auto vars = variables();
        EXPECT_EQ(vars.at("branch"), "origin/topic");
        // Compared without blanks: the writer's spacing is its own.
        std::string json = vars.at("options");
        // No flag contains a blank, so removing blanks changes only the spacing between list
        // entries.
        json.erase(std::remove(json.begin(), json.end(), ' '), json.end());
        EXPECT_EQ(json, r.options_json);
    }
}

TEST_F(merge_helper_test, an_option_click_posts_the_bits_with_its_own_flipped) {
    // The bits start at 9, that is --no-ff and --allow-unrelated-histories.
    page.merge_options = 1 | 8;
    auto& list = as<linear_container_builder>(column().children[1].get());
    // Listed in row order, which is not bit order: the second row is --no-commit with 4 and the
    // third is --squash with 2. From 9 the clicks give 9 - 1 = 8, 9 + 4 = 13, 9 + 2 = 11 and 9 - 8
    // = 1.
    const uint8_t expected[] = {8, 1 | 8 | 4, 1 | 8 | 2, 1};
    ASSERT_EQ(list.children.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        posted.clear();
        auto& row = as<linear_container_builder>(list.children[i].get());
        // Passes true even for the boxes that are already checked, and their bits are still
        // expected to clear: the new value follows from the page's bits, not from this argument. A
        // click only posts a message and leaves the page alone, so each row starts from 9 again.
        as<checkbox_builder>(row.children[0].get()).on_toggle(true);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(std::get<browse_messages::set_merge_options>(posted[0].payload).options, expected[i]) << i;
    }
}

TEST_F(merge_helper_test, merge_hides_the_overlay_then_runs_git_merge_with_the_chosen_flags) {
    // All flags except --squash, which makes 13; the check at the end relies on that gap.
    page.merge_options = 1 | 4 | 8;
    auto& aligned = as<aligned_container_builder>(column().children[3].get());
    EXPECT_EQ(aligned.alignment, alignment_flags::top | alignment_flags::right);
    auto& row = as<linear_container_builder>(aligned.child.get());
    EXPECT_STREQ(row.theme_class, "merge_helper_buttons_container");
    auto& cancel = as<button_builder>(row.children[0].get());
    auto& merge = as<button_builder>(row.children[1].get());
    EXPECT_EQ(cancel.text, "Cancel");
    EXPECT_STREQ(cancel.command_name, "hide_overlay");
    // $branch and $options are filled from the variables that the helper's builder supplies, so
    // these names must match the keys read through variables().
    EXPECT_STREQ(merge.command_name, "merge_branch {\"branch\": \"$branch\", \"options\": \"$options\"}");

    posted.clear();
    cancel.on_click(0, click_source::mouse);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].kind(), browse_page_kind<browse_messages::hide_overlay>);

    // Cleared again so that the messages of the merge click start at index 0.
    posted.clear();
    merge.on_click(0, click_source::mouse);
    // The order is part of the contract: the overlay is hidden first and the git command comes
    // second.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].kind(), browse_page_kind<browse_messages::hide_overlay>);
    const git_command& command = std::get<browse_messages::run_git_command>(posted[1].payload).command;
    std::vector<std::string> argv{"git"};
    std::vector<environment_variable> environment;
    // Adds to a list that already starts with "git". The checks below ask only which arguments are
    // present, not in what order; the order is covered by the preview text.
    ASSERT_TRUE(command.build_arguments(argv, environment));
    for (const char* flag : {"--no-ff", "--no-commit", "--allow-unrelated-histories", "origin/topic"})
        EXPECT_NE(std::find(argv.begin(), argv.end(), flag), argv.end()) << flag;
    EXPECT_EQ(std::find(argv.begin(), argv.end(), "--squash"), argv.end());
}

TEST_F(merge_helper_test, heading_counts_commits_and_names_both_sides) {
    for (uint64_t count : {1u, 2u}) {
        // Set before column() renders. Counts 1 and 2 cover the singular and the plural wording.
        page.merge_base_result.incoming = count;
        auto& grid = as<grid_container_builder>(column().children[0].get());
        // Four cells make two pairs of a label and a bordered name: the source side first, then
        // the target.
        ASSERT_EQ(grid.cells.size(), 4u);
        EXPECT_EQ(as<label_builder>(grid.cells[0].builder.get()).text,
                  count == 1 ? "Merge 1 commit from: " : "Merge 2 commits from: ");
        EXPECT_EQ(as<label_with_border_builder>(grid.cells[1].builder.get()).text, "origin/topic");
        EXPECT_EQ(as<label_builder>(grid.cells[2].builder.get()).text, "Into: ");
        // The target is the branch name alone, without the refs/heads/ of head_ref.
        EXPECT_EQ(as<label_with_border_builder>(grid.cells[3].builder.get()).text, "main");
    }
}

TEST_F(merge_helper_test, the_merge_helper_context_key_answers_only_equal_true) {
    // One render serves all the rules; nothing below renders again, so the reference stays valid.
    auto& context = render();
    struct row {
        const char* key;
        context_operator op;
        value operand;
        bool answer;
    };
    // The key behaves as the boolean true. A boolean operand is compared with it, so "not equal to
    // false" holds. An operand of another type, another operator or another key gets false, and
    // this includes not_equal with "x", although a text does differ from true.
    const row rows[] = {
        {"merge_helper", context_operator::equal, value(true), true},
        {"merge_helper", context_operator::equal, value(false), false},
        {"merge_helper", context_operator::not_equal, value(false), true},
        {"merge_helper", context_operator::not_equal, value(true), false},
        {"merge_helper", context_operator::equal, value("true"), false},
        {"merge_helper", context_operator::not_equal, value("x"), false},
        {"merge_helper", context_operator::regex_match, value(true), false},
        {"other_key", context_operator::equal, value(true), false},
    };
    for (const row& r : rows) {
        context_rule rule;
        rule.key = r.key;
        rule.op = r.op;
        rule.operand = r.operand;
        EXPECT_EQ(context.answer_context(rule), r.answer) << r.key << " " << static_cast<int>(r.op);
    }
}

} // namespace
