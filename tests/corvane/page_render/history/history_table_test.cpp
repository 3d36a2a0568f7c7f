// The history table over a branchy repository made with git and loaded by the real commit-graph
// loader: its rows in git's order with lanes and badges, the working-directory and end-of-list
// rows, the selection shift and what the table posts, and the first screen as a reviewed image.
#include "corvane/page_render/history/history_table.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/page_render/history/history_row_texts.h"
#include "corvane/page_render/support/loaded_page.h"
#include "corvane/page_render/support/table_parts.h"
#include "corvane/views/history/commit_annotations.h"
#include "corvane/views/history/commit_edges_control.h"
#include "corvane/views/history/commit_summary_row.h"
#include "platform/support/xvfb_session.h"
#include "render/support/golden_image.h"
#include "render/support/text_font_support.h"
#include "ui/builders/support/manual_timers.h"
#include "ui/controls/support/fake_theme.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/labels/label_with_indent_control.h"
#include "ui/window/support/window_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using page_test::table_of;
using table_key = page_test::history_table_key;

// main: A (annotated v0.1), B; feature (F1, F2) merged as M (annotated v1.0); C on main before
// the merge, with origin/main; topic (T) from M; D on main; a stash on D; then one staged, one
// modified and one untracked file. Every commit at its own time.
struct branchy_page : page_test::loaded_page {
    // Settings are applied before any history is loaded, so the merge's first layout already
    // follows expand_merges. Passing false leaves M collapsed and the feature commits out of the
    // rows. The context gets its timers first too, so whatever the later steps schedule runs when
    // a test advances them.
    explicit branchy_page(bool expand_merges = true) {
        context.timers = &timers.timers;
        update(browse_messages::load_settings{
            value(value::object{{"expand_merge_commits_by_default", value(expand_merges)}})});
        commit_at("A", 1);
        // An annotated tag is an object with a date of its own, so it is made at a set time like
        // the commits. Its ref names the tag object and not the commit, which the tag test relies
        // on.
        git_at(1, {"tag", "-a", "-m", "first", "v0.1"});
        commit_at("B", 2);
        repo.git({"checkout", "-q", "-b", "feature"});
        commit_at("F1", 3);
        repo.git({"checkout", "-q", "main"});
        commit_at("C", 4);
        // Writing the ref directly gives a remote-tracking branch without a remote repository or a
        // fetch. It stays on C while main moves on, so the remote badge and the local branch badge
        // belong to different commits.
        repo.git({"update-ref", "refs/remotes/origin/main", "HEAD"});
        repo.git({"checkout", "-q", "feature"});
        commit_at("F2", 5);
        repo.git({"checkout", "-q", "main"});
        // By now main has C and feature has F1 and F2, so M gets two parents: C first, then F2.
        // That second line is the side which a collapsed merge hides.
        git_at(6, {"merge", "-q", "--no-ff", "-m", "Merge feature", "feature"});
        git_at(6, {"tag", "-a", "-m", "release", "v1.0"});
        repo.git({"checkout", "-q", "-b", "topic"});
        commit_at("T", 7);
        repo.git({"checkout", "-q", "main"});
        commit_at("D", 8);
        repo.write("A", "changed\n");
        // The stash takes the change to A and puts the file back as D has it. The writes that
        // follow are therefore the whole of the working directory's state: S staged, A modified
        // and U untracked.
        git_at(9, {"stash", "push", "-q", "-m", "work in progress"});
        repo.write("S", "staged\n");
        repo.git({"add", "S"});
        repo.write("A", "modified\n");
        repo.write("U", "untracked\n");
        load_history();
    }

    // Builds the table from the page as it is at this moment; after changing the page a test has
    // to render again. What the table posts is kept in table_posts and not applied to the page, so
    // the page changes only where a test changes it. The callback holds this, so the builder must
    // not outlive the page.
    std::unique_ptr<control_builder> render() {
        return render_history_table(page, context, changes,
                                    [this](browse_page_message&& m) { table_posts.push_back(std::move(m)); });
    }
    // The row control the table makes for a table row.
    SP<commit_summary_control> row(table_builder& table, uint64_t table_row) {
        // The row function gives a builder and create() turns it into a control. A control of
        // another type makes the cast null, and the caller gets an empty SP to assert on. The
        // local made keeps the control alive until the returned SP has taken it.
        const SP<control> made = table.row_function(table_row, false)->create();
        return SP<commit_summary_control>(dynamic_cast<commit_summary_control*>(made.get()));
    }
    // The history selections the table posted, in order.
    std::vector<index_set> posted_selections() const {
        // Posts of other kinds, such as visible rows and merge toggles, are passed over, so a
        // count of selections is not upset by them.
        std::vector<index_set> out;
        for (const browse_page_message& m : table_posts)
            if (auto* s = std::get_if<browse_messages::set_history_selection>(&m.payload))
                out.push_back(s->rows);
        return out;
    }

    // The context points into this member. Delayed work runs when a test calls advance, so waits
    // such as the 100 ms hold are exact and take no real time.
    manual_timers timers;
    std::vector<browse_page_message> table_posts;
};

// Rows and tables measure their texts with the test fonts.
class history_table : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

// A row without a commit gives a text that no object id equals, so a stray working-directory row
// shows up as a plain mismatch in the list instead of a null dereference.
std::string hex(const commit_summary* c) {
    return c ? ostrel::to_hex(c->id) : std::string("none");
}

TEST_F(history_table, rows_are_the_working_directory_then_every_commit_in_git_date_order) {
    branchy_page p;
    // Git itself supplies the expected order. --all starts from every ref, so the stash's commits
    // and the unmerged topic are included, and --date-order shows no parent before its children.
    const std::vector<std::string> expected = p.git_ids({"rev-list", "--all", "--date-order"});
    std::unique_ptr<control_builder> built = p.render();
    table_builder& table = table_of(*built);
    ASSERT_EQ(table.row_count, expected.size() + 1);

    SP<commit_summary_control> wd = p.row(table, 0);
    ASSERT_TRUE(wd);
    // A null commit is what tells the working-directory row from a commit's row. It is table row
    // 0, which puts the commit at model row r in table row r + 1.
    EXPECT_EQ(wd->commit(), nullptr);
    EXPECT_EQ(wd->author_label().text(), "Commit Changes");
    // S is the one staged file. The modified A and the untracked U are counted together as the 2
    // unstaged files.
    EXPECT_EQ(wd->message_label().text(), "1 staged file, 2 unstaged files");
    EXPECT_STREQ(wd->class_text(), "commit_summary_control index");
    EXPECT_EQ(wd->edges().lanes(), working_directory_lanes(0));

    std::vector<std::string> shown;
    // Starts at 1 to pass the working-directory row, and takes the lanes from t - 1 because
    // row_lanes has entries for commits alone. The ids are gathered and compared as one list, so a
    // failure prints the whole order.
    for (uint64_t t = 1; t < table.row_count; ++t) {
        SP<commit_summary_control> r = p.row(table, t);
        shown.push_back(hex(r->commit()));
        EXPECT_EQ(r->edges().lanes(), p.page.history.row_lanes[t - 1]) << "row " << t;
    }
    EXPECT_EQ(shown, expected);

    // The graph has lanes beside the first: the feature and topic lines.
    int32_t widest = 0;
    // A history drawn as one straight line would have node_lane 0 in each row and would still pass
    // the order check above. This makes sure the fixture really branches.
    for (const history_row_lanes& lanes : p.page.history.row_lanes)
        widest = std::max(widest, lanes.node_lane);
    EXPECT_GE(widest, 1);
}

TEST_F(history_table, commit_rows_carry_author_subject_date_head_and_badges) {
    branchy_page p;
    std::unique_ptr<control_builder> built = p.render();
    table_builder& table = table_of(*built);
    // Turns a revision into its table row by adding 1 to the model row. A commit that is not shown
    // has model row -1 and would land on row 0, the working-directory row, so this suits revisions
    // known to be visible.
    const auto row_of = [&](const std::string& revision) {
        return p.row(table, static_cast<uint64_t>(p.row_of(revision) + 1));
    };

    SP<commit_summary_control> head = row_of("main");
    EXPECT_EQ(head->message_label().text(), "D");
    EXPECT_EQ(head->author_label().text(), "Test Author");
    // main is checked out, so D is the head commit, and its subject carries the highlighted
    // attribute that a theme can style separately.
    EXPECT_NE(head->message_label().attributes() & theme_attribute::highlighted, 0u);
    ASSERT_NE(head->annotations(), nullptr);

    struct badge_case {
        const char* revision;
        std::vector<annotation_branch> branches;
        std::vector<std::string> remotes;
    };
    // One checked-out branch, two that are not, and the merge commit. M is an ancestor of main and
    // topic but the tip of neither, so it has no branch badge.
    const badge_case cases[] = {
        {"main", {{"main", true}}, {}},
        {"topic", {{"topic", false}}, {}},
        {"feature", {{"feature", false}}, {}},
        {"main~1", {}, {}},
    };
    for (const badge_case& c : cases) {
        SCOPED_TRACE(c.revision);
        // The three flags ask for branches with remotes, for tags and for the stash, in that
        // order. Here all are on, so the branch list is checked while the other kinds are asked
        // for as well.
        std::unique_ptr<commit_annotations_builder> badges =
            annotations_for({p.page, p.page, p.page}, p.id(c.revision), true, true, true, 0);
        ASSERT_EQ(badges->branches().size(), c.branches.size());
        for (size_t i = 0; i < c.branches.size(); ++i) {
            EXPECT_EQ(badges->branches()[i].name, c.branches[i].name);
            EXPECT_EQ(badges->branches()[i].is_head, c.branches[i].is_head);
        }
    }
    EXPECT_EQ(
        annotations_for({p.page, p.page, p.page}, p.id("origin/main"), true, false, false, 0)->remotes(),
        std::vector<std::string>{"origin/main"});
    EXPECT_EQ(row_of("main~1")->message_label().text(), "Merge feature");

    // A detached HEAD is a badge of its own.
    p.page.head_ref = {false, "", p.id("topic")};
    p.page.head = p.id("topic");
    const std::unique_ptr<commit_annotations_builder> detached =
        annotations_for({p.page, p.page, p.page}, p.id("topic"), true, false, false, 0);
    // head_ref and head were both moved to topic's commit, so the page agrees with itself. That
    // commit now has two badges: HEAD comes first and is marked as head, and topic, which is no
    // longer reached through HEAD, follows.
    ASSERT_EQ(detached->branches().size(), 2u);
    EXPECT_EQ(detached->branches()[0].name, "HEAD");
    EXPECT_TRUE(detached->branches()[0].is_head);
}

// A row whose details the loader's readers have not given yet shows no author and no date
// rather than wrong ones; the commit read for the visible rows fills them and the next render
// shows them.
TEST_F(history_table, rows_without_details_stay_blank_until_the_commit_read_fills_them) {
    branchy_page p;
    commit_summary* node = p.page.lock_graph().find_commit(p.id("main~1"));
    ASSERT_NE(node, nullptr);
    // The lambda is called on the spot so that its builder is gone before the node's state is
    // changed. The author it finds shows that the blank seen later comes from the missing details
    // and not from the fixture.
    const std::string author_shown = [&] {
        std::unique_ptr<control_builder> built = p.render();
        return p.row(table_of(*built), static_cast<uint64_t>(p.row_of("main~1") + 1))->author_label().text();
    }();
    EXPECT_EQ(author_shown, "Test Author");
    // As if the commit were placed from a commit-graph file and not read yet.
    node->details_state.store(commit_details_state::missing, std::memory_order_release);
    {
        std::unique_ptr<control_builder> built = p.render();
        SP<commit_summary_control> row =
            p.row(table_of(*built), static_cast<uint64_t>(p.row_of("main~1") + 1));
        EXPECT_EQ(row->author_label().text(), "");
        EXPECT_EQ(row->time_label().text(), "");
        // The subject stays although the details are marked missing: the row blanks the author and
        // the date and keeps the text the graph already has.
        EXPECT_EQ(row->message_label().text(), "Merge feature");
    }
    // Stands in for the commit as read from the repository. Its id is what ties it to the node,
    // and the two times are copied from the node so that the delivery agrees with the graph's
    // order.
    auto read = std::make_shared<commit>();
    read->id = node->id;
    read->message = "Merge feature\n";
    read->author_name = "Test Author";
    read->author_email = "author@example.com";
    read->author_time = node->author_time;
    read->committer_time = node->committer_time();
    // The delivery goes through the page's update, which fills the node. Rows made before it are
    // not looked at again; the new render below picks the details up.
    p.update(browse_messages::deliver_commits{{commit_handle(read)}});
    std::unique_ptr<control_builder> built = p.render();
    SP<commit_summary_control> row = p.row(table_of(*built), static_cast<uint64_t>(p.row_of("main~1") + 1));
    EXPECT_EQ(row->author_label().text(), "Test Author");
    EXPECT_NE(row->time_label().text(), "");
}

TEST_F(history_table, tags_and_the_stash_mark_their_commits_unless_tags_are_hidden) {
    branchy_page p;
    // The lambda reads the page at each call, so the call after the tags are excluded sees the
    // changed page. It asks for tags alone, by the second flag.
    const auto tags_of = [&](const std::string& revision) {
        return annotations_for({p.page, p.page, p.page}, p.id(revision), false, true, false, 0)->tags();
    };
    // Both tags are annotated: the graph finds them through their tag objects.
    EXPECT_EQ(tags_of("v1.0^{commit}"), std::vector<std::string>{"v1.0"});
    // The ^{commit} suffix follows the tag object to the commit it marks. Without it the id would
    // be that of the tag object, which is not a commit in any row.
    EXPECT_EQ(tags_of("v0.1^{commit}"), std::vector<std::string>{"v0.1"});
    EXPECT_TRUE(tags_of("main").empty());
    EXPECT_TRUE(annotations_for({p.page, p.page, p.page}, p.id("stash@{0}"), false, false, true, 0)->stash());
    EXPECT_FALSE(annotations_for({p.page, p.page, p.page}, p.id("main"), true, true, true, 0)->stash());
    EXPECT_FALSE(annotations_for({p.page, p.page, p.page}, p.id("stash@{0}"), true, true, false, 0)->stash())
        << "not asked";

    // Excluding tags is a change to the page and not to the loaded graph: the same commit loses
    // its badge at the next call, with no reload.
    p.page.set_ref_excluded({ostrel::ref_kind::tag, ""}, true);
    EXPECT_TRUE(tags_of("v1.0^{commit}").empty());
}

TEST_F(history_table, the_working_directory_row_counts_what_waits_to_be_committed) {
    struct summary_case {
        const char* name;
        size_t unmerged, staged, modified, untracked;
        const char* summary;
    };
    // Groups with no files are left out, and a count of 1 takes the singular. Unstaged is modified
    // plus untracked, so "many" gives 4 + 5 = 9.
    const summary_case cases[] = {
        {"nothing", 0, 0, 0, 0, "No changes"},
        {"one of each", 1, 1, 1, 0, "1 unmerged file, 1 staged file, 1 unstaged file"},
        {"many", 2, 3, 4, 5, "2 unmerged files, 3 staged files, 9 unstaged files"},
        {"no unstaged", 1, 3, 0, 0, "1 unmerged file, 3 staged files"},
        {"untracked only", 0, 0, 0, 1, "1 unstaged file"},
    };
    for (const summary_case& c : cases) {
        SCOPED_TRACE(c.name);
        browse_page page;
        // The counts are believed once the repository is loaded. Without this flag the summary
        // would be one of the texts checked after the loop, whatever the lists hold.
        page.repository_loaded = true;
        page.unmerged_files.resize(c.unmerged);
        page.staged_files.resize(c.staged);
        page.modified_files.resize(c.modified);
        page.untracked_files.resize(c.untracked);
        EXPECT_EQ(working_directory_summary(page, page), c.summary);
    }
    browse_page loading;
    EXPECT_EQ(working_directory_summary(loading, loading), "No changes") << "no commit to compare with";
    // One nonzero byte is enough to give the page a head commit. With a head and no loaded
    // repository there is something to compare with but no answer yet, so the text changes from
    // "No changes" to the loading one.
    loading.head.bytes[0] = 1;
    EXPECT_EQ(working_directory_summary(loading, loading), "Loading changes...");

    browse_page merging;
    merging.merge_heads.resize(2);
    EXPECT_EQ(working_directory_title(merging), "Merge Changes");
    // Both states hold at once here: the two merge heads are still set, and the rebase title wins
    // over the merge title.
    merging.in_rebase = true;
    EXPECT_EQ(working_directory_title(merging), "Rebase");
    EXPECT_EQ(working_directory_title(browse_page{}), "Commit Changes");

    // Lanes are bits, with lane n at bit n. The node sits in lane 0; for an argument of 2 the
    // lanes branching off are 1 and 2, giving 0b110, and pending adds the node's own lane, giving
    // 0b111. For 0 nothing branches and pending is bit 0 alone.
    const history_row_lanes two = working_directory_lanes(2);
    EXPECT_EQ(two.node_lane, 0);
    EXPECT_EQ(two.new_lane, 1);
    EXPECT_EQ(two.branching, 0b110u);
    EXPECT_EQ(two.pending, 0b111u);
    EXPECT_EQ(working_directory_lanes(0).branching, 0u);
    EXPECT_EQ(working_directory_lanes(0).pending, 1u);
}

TEST_F(history_table, file_counts_outside_two_to_the_largest_show_as_one) {
    // The signed field is read as an unsigned 32-bit number. There -1 is 4294967295, the largest
    // value, and shows as 1 just as 0 does, while -2 is 4294967294, the last value shown as it
    // stands.
    const std::pair<int32_t, uint64_t> cases[] = {
        {0, 1}, {1, 1}, {-1, 1}, {2, 2}, {4, 4}, {-2, 4294967294u},
    };
    for (const auto& [field, shown] : cases)
        EXPECT_EQ(shown_file_count(field), shown) << field;
}

TEST_F(history_table, the_selection_is_shifted_past_the_working_directory_row) {
    branchy_page p;
    {
        std::unique_ptr<control_builder> built = p.render();
        table_builder& table = table_of(*built);
        // The page's own selection is empty, and in the history that means the working-directory
        // row is selected. Ranges are half open: {0, 1} is row 0 alone.
        EXPECT_TRUE(table.selection.equals(index_set({{0, 1}}))) << "the working-directory row";
        EXPECT_TRUE(p.table_posts.empty());

        table.on_selection_changed(3, index_set({{3, 5}}));
        // A range that takes in row 0 is not trimmed to its commits. {0, 3} covers the working
        // directory and two commits and is posted as an empty selection, the same as {0, 1}.
        table.on_selection_changed(0, index_set({{0, 3}}));
        table.on_selection_changed(0, index_set({{0, 1}}));
        const std::vector<index_set> posted = p.posted_selections();
        ASSERT_EQ(posted.size(), 3u);
        EXPECT_TRUE(posted[0].equals(index_set({{2, 4}}))) << "table row t is model row t - 1";
        EXPECT_TRUE(posted[1].empty()) << "with the working-directory row: the commit dialog";
        EXPECT_TRUE(posted[2].empty());
        // In the history the last row is a commit and can be selected. The search results differ:
        // their last row is the end-of-list row.
        EXPECT_TRUE(table.is_selectable_row(int32_t(table.row_count) - 1));
    }
    // The same shift the other way, from model to table: each range moves up by 1, so {1, 2}
    // becomes {2, 3} and {4, 6} becomes {5, 7}.
    p.page.history_selection = index_set({{1, 2}, {4, 6}});
    std::unique_ptr<control_builder> built = p.render();
    EXPECT_TRUE(table_of(*built).selection.equals(index_set({{2, 3}, {5, 7}})));
}

TEST_F(history_table, scrolling_reaches_the_page_through_the_main_queue) {
    branchy_page p;
    std::unique_ptr<control_builder> built = p.render();
    table_of(*built).on_visible_rows(5, 20);
    table_of(*built).on_visible_rows(0, 12);
    EXPECT_TRUE(p.table_posts.empty()) << "not during the table's own callback";
    // Advancing by 0 runs what was queued without a delay. The two reports come out one by one in
    // the order they were made, so the later one is not merged into the earlier.
    p.timers.advance(0);
    ASSERT_EQ(p.table_posts.size(), 2u);
    const auto& first = std::get<browse_messages::set_visible_history_rows>(p.table_posts[0].payload);
    // The first row is shifted from table row 5 to model row 4, while the extent of 20 is passed
    // on unchanged. For table row 0 the shift would give -1, which is held at 0.
    EXPECT_EQ(first.first, 4);
    EXPECT_EQ(first.extent, 20);
    const auto& top = std::get<browse_messages::set_visible_history_rows>(p.table_posts[1].payload);
    EXPECT_EQ(top.first, 0) << "the working-directory row counts as model row 0";
}

TEST_F(history_table, merge_rows_toggle_their_expansion) {
    // With merges collapsed by default M has a row and its side has none, so toggling it must ask
    // for expansion.
    branchy_page p(false);
    std::unique_ptr<control_builder> built = p.render();
    table_builder& table = table_of(*built);
    const int32_t merge = p.row_of("main~1");
    ASSERT_GE(merge, 0);
    std::unique_ptr<control_builder> row = table.row_function(uint64_t(merge + 1), false);
    // The cast is to a reference, so a row builder of another type throws and fails the test here
    // rather than being read as the wrong type.
    auto& summary = dynamic_cast<commit_summary_builder&>(*row);
    ASSERT_TRUE(summary.expandable);
    EXPECT_TRUE(summary.collapsed);
    summary.toggle();
    ASSERT_EQ(p.table_posts.size(), 1u);
    const auto& toggled = std::get<browse_messages::set_merge_expanded>(p.table_posts[0].payload);
    EXPECT_EQ(toggled.commit, p.node("main~1"));
    EXPECT_TRUE(toggled.expanded);
    // The toggle was recorded and not applied to the page, so the layout is still the collapsed
    // one.
    EXPECT_EQ(p.row_of("feature"), -1) << "the collapsed merge hides its side";
}

// Search results: the first is selected through the page once, the end-of-list row cannot be
// selected and tells how far the search got, and a new query keeps the table for 100 ms.
TEST_F(history_table, search_results_end_with_the_end_of_list_row) {
    branchy_page p;
    const SP<control> history_table = p.render()->create();
    auto* history_lazy = dynamic_cast<lazy_pixel_container_control<table_key>*>(history_table.get());
    ASSERT_NE(history_lazy, nullptr);
    // Kept to be compared with the content after an update: the outer container stays the same
    // control, and it is the content inside it that is replaced or kept.
    control* history_content = history_lazy->current();
    p.page.mode = ui_mode::search;
    // The results are put in by hand from loaded nodes, so no search has to run. row_lanes is
    // sized to match, as the rows and their lanes are read by the same index.
    p.page.filtered_history.rows = {p.node("main"), p.node("topic"), p.node("feature")};
    p.page.filtered_history.row_lanes.resize(3);
    p.page.filter_query = "one";
    p.page.filter_complete = false;

    p.render()->update(*history_table);
    EXPECT_NE(history_lazy->current(), history_content) << "a mode change makes a new table";
    // Drops whatever the render for the mode change posted, so the count below belongs to the next
    // render alone.
    p.table_posts.clear();

    std::unique_ptr<control_builder> built = p.render();
    table_builder& table = table_of(*built);
    // Three results and the end-of-list row. There is no working-directory row in a search, so
    // table rows and model rows are equal and {0, 1} below is the first result.
    ASSERT_EQ(table.row_count, 4u);
    // The table asks for the first result by a post and does not select it itself. It shows as
    // selected once the page has taken the post and is rendered again, and the post is not applied
    // here.
    EXPECT_TRUE(table.selection.empty());
    std::vector<index_set> posted = p.posted_selections();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(posted[0].equals(index_set({{0, 1}})));
    EXPECT_TRUE(table.is_selectable_row(2));
    EXPECT_FALSE(table.is_selectable_row(3));
    EXPECT_EQ(p.row(table, 0)->commit(), p.node("main"));

    // Reads the text of table row 3, which is the end row as long as there are three results. The
    // text stays empty when the row has no centre child or no label under it.
    const auto end_text = [&](table_builder& t) {
        SP<commit_summary_control> end = p.row(t, 3);
        std::string text;
        if (control* centre = end->centre_child())
            for_each_post_order(centre, [&](control* c) {
                if (auto* label = dynamic_cast<label_control*>(c))
                    text = label->text();
            });
        return text;
    };
    EXPECT_EQ(end_text(table), "Searching...");
    p.page.filter_complete = true;
    std::unique_ptr<control_builder> finished = p.render();
    EXPECT_EQ(end_text(table_of(*finished)), "(End of List)");

    // Selected results show as they are (no working-directory row).
    p.page.history_selection = index_set({{1, 2}});
    p.table_posts.clear();
    std::unique_ptr<control_builder> selected = p.render();
    EXPECT_TRUE(table_of(*selected).selection.equals(index_set({{1, 2}})));
    // A page that already has a selection keeps it: the first result is asked for when nothing is
    // selected.
    EXPECT_TRUE(p.table_posts.empty());

    // A new query in the same mode keeps the table and holds the old picture for 100 ms.
    SP<control> shown = selected->create();
    auto* lazy = dynamic_cast<lazy_pixel_container_control<table_key>*>(shown.get());
    ASSERT_NE(lazy, nullptr);
    // The mode is unchanged, so the container's key is the same and this very content must still
    // be there after the update.
    control* content = lazy->current();
    p.page.filter_query = "other";
    std::unique_ptr<control_builder> requery = p.render();
    ASSERT_TRUE(requery->can_update(shown.get()));
    requery->update(*shown);
    EXPECT_EQ(lazy->current(), content);
    EXPECT_TRUE(lazy->frozen());
    // Stops 1 ms short of the limit and then takes the last step, so a hold that is either shorter
    // or longer than 100 ms fails.
    p.timers.advance(99);
    EXPECT_TRUE(lazy->frozen());
    p.timers.advance(1);
    EXPECT_FALSE(lazy->frozen());

    // No results: nothing posted and nothing selected; the end-of-list row is empty before any
    // result.
    p.page.filtered_history.rows.clear();
    // Cleared together with the rows so that the two lists keep the same length. With no results
    // the end-of-list row moves from table row 3 to table row 0, which is the row read at the end.
    p.page.filtered_history.row_lanes.clear();
    p.page.history_selection = index_set();
    p.page.filter_query.clear();
    p.page.filter_complete = false;
    p.table_posts.clear();
    std::unique_ptr<control_builder> none = p.render();
    EXPECT_TRUE(table_of(*none).selection.empty());
    EXPECT_TRUE(p.table_posts.empty());
    EXPECT_EQ(p.row(table_of(*none), 0)->centre_child(), nullptr);
}

// A white page under a fixture theme of our own: the rows, their graph and badges.
SP<fake_theme> table_theme() {
    const auto rgba = [](int r, int g, int b) {
        return value(value::array{value(r), value(g), value(b), value(255)});
    };
    const auto box = [](int l, int t, int r, int b) {
        return value(value::array{value(l), value(t), value(r), value(b)});
    };
    SP<fake_theme> theme(new fake_theme);
    // The ground is opaque white. The test that looks for drawn subjects counts each pixel that is
    // not white as ink, so another colour here would make it pass with nothing drawn.
    theme->add("commit_table_container")
        .set("layer0.tint", rgba(255, 255, 255))
        .set("layer0.opacity", value(1.0));
    theme->add("commit_summary_control").set("content_margin", box(4, 3, 6, 3));
    for (const char* c : {"message_label", "index_files_label"})
        theme->add(c)
            .set("font.face", value("DejaVu Sans"))
            .set("font.size", value(9))
            .set("fg", rgba(25, 25, 35));
    for (const char* c : {"author_label", "time_label", "index_action_label"})
        theme->add(c)
            .set("font.face", value("DejaVu Sans"))
            .set("font.size", value(8))
            .set("fg", rgba(105, 105, 120));
    // Changes the colour alone, for the subject of the head commit, which the table marks as
    // highlighted.
    theme->add("message_label", theme_attribute::highlighted).set("fg", rgba(0, 0, 0));
    theme->add("stash_annotation")
        .set("font.face", value("DejaVu Sans"))
        .set("font.size", value(8))
        .set("fg", rgba(60, 60, 60))
        .set("border_color", rgba(120, 120, 120))
        .set("background_color", rgba(236, 236, 236))
        .set("border_radius", box(3, 3, 3, 3))
        .set("border_width", box(1, 1, 1, 1))
        .set("content_margin", box(3, 1, 3, 1));
    theme->add("commit_annotation")
        .set("font.face", value("DejaVu Sans"))
        .set("font.size", value(8))
        .set("fg", rgba(20, 45, 90))
        .set("border_color", rgba(70, 110, 170))
        .set("background_color", rgba(222, 234, 250))
        .set("border_radius", box(3, 3, 3, 3))
        .set("border_width", box(1, 1, 1, 1))
        .set("content_margin", box(3, 1, 3, 1));
    // The box and the text of these badges are separate controls: the container takes border,
    // ground and margin, and the label inside takes the font and text colour.
    for (const char* c : {"tag_annotation_container", "condensed_branch_annotation_container"})
        theme->add(c)
            .set("border_color", rgba(160, 115, 40))
            .set("background_color", rgba(250, 238, 212))
            .set("content_margin", box(3, 1, 3, 1));
    for (const char* c : {"tag_annotation", "condensed_branch_annotation"})
        theme->add(c)
            .set("font.face", value("DejaVu Sans"))
            .set("font.size", value(8))
            .set("fg", rgba(90, 60, 10));
    theme->add("head").set("background_color", rgba(204, 240, 204)).set("border_color", rgba(40, 140, 60));
    theme->add("remote").set("background_color", rgba(240, 232, 250)).set("border_color", rgba(120, 90, 170));
    return theme;
}

class history_table_window : public window_test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }

    // The page's table in a 420 x 360 headless window, its pixels once the first frame is drawn.
    std::vector<uint32_t> render_first_screen(branchy_page& p) {
        constexpr int width = 420, height = 360;
        // Declared before the table so that it is destroyed after it: locals go in reverse order,
        // and the table is given a plain pointer to the theme.
        const SP<fake_theme> theme = table_theme();
        std::unique_ptr<control_builder> built = p.render();
        SP<control> table = built->create();
        table->set_theme(theme.get());
        window_impl* w = open(table.get(), width, height);
        EXPECT_NE(w, nullptr);
        // EXPECT_NE records a failure and carries on, and the ASSERT forms cannot be used in a
        // function that returns a value. The explicit return keeps the null window from being
        // used.
        if (!w)
            return {};
        // Lets the delayed work of the first 200 ms come due before pumping, so the frame that is
        // read is a settled one. The pixels must be taken before the window is closed.
        p.timers.advance(200);
        pump();
        int pixels_width = 0, pixels_height = 0;
        std::vector<uint32_t> pixels = px_headless_pixels(w->native_window(), &pixels_width, &pixels_height);
        w->close();
        EXPECT_EQ(pixels_width, width);
        EXPECT_EQ(pixels_height, height);
        // An image of the wrong size comes back empty. The callers assert that it is not, so they
        // stop before comparing it under a width and height it does not have.
        return pixels_width == width && pixels_height == height ? pixels : std::vector<uint32_t>{};
    }
};

TEST_F(history_table_window, the_first_screen_matches_its_reviewed_image) {
    // The dates are shown in local time.
    test_support::environment_guard zone({"TZ"});
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new zone. It has to happen before the rows format their
    // dates, or the image would depend on the machine's zone.
    tzset();
    branchy_page p;
    std::vector<uint32_t> pixels = render_first_screen(p);
    ASSERT_FALSE(pixels.empty());
    // The lanes come in colour: more than one hue besides the greys of text and ground.
    std::set<uint32_t> hues;
    for (uint32_t px : pixels) {
        const int r = int(px >> 16 & 0xFF), g = int(px >> 8 & 0xFF), b = int(px & 0xFF);
        // The widest spread between channels in the test theme is the tag border's, 160 - 40 =
        // 120, so the theme's own colours do not pass and what counts comes from the graph. The
        // mask keeps the top three bits of each channel, so that near shades of one lane, such as
        // 200 and 210, which both become 192, count once.
        if (std::max({r, g, b}) - std::min({r, g, b}) > 120)
            hues.insert(px & 0xE0E0E0);
    }
    EXPECT_GE(hues.size(), 2u);
    test_support::check_against_golden("history_table", pixels, 420, 360);
}

// Rows whose details have not arrived: the subject and graph as ever, no author and no date.
TEST_F(history_table_window, rows_without_details_show_no_author_or_date) {
    test_support::environment_guard zone({"TZ"});
    setenv("TZ", "UTC", 1);
    tzset();
    branchy_page p;
    // Covers a merge that also has a tag and the tip of a branch, so rows with badges are drawn
    // without details too. The state is changed before the page is rendered, since rows are made
    // from it.
    for (const char* revision : {"main~1", "feature"})
        p.page.lock_graph()
            .find_commit(p.id(revision))
            ->details_state.store(commit_details_state::missing, std::memory_order_release);
    std::vector<uint32_t> pixels = render_first_screen(p);
    ASSERT_FALSE(pixels.empty());
    test_support::check_against_golden("history_table_without_details", pixels, 420, 360);
}

// Subjects as they come from outside: a right-to-left override and an escape, and one letter under
// ten thousand combining marks.
struct outside_subjects_page : page_test::loaded_page {
    static std::string piled_marks() {
        std::string text = "x";
        // Each mark is U+0301 in two bytes of UTF-8, so the subject is 1 + 2 * 10000 = 20001 bytes
        // long and is still a single letter to the eye.
        for (int i = 0; i < 10000; ++i)
            text += "\xCC\x81";
        return text;
    }
    outside_subjects_page() {
        context.timers = &timers.timers;
        // --allow-empty makes a commit without touching a file. The hex escapes stop where they
        // should because the characters after them, t and [, are not hex digits.
        git_at(1, {"commit", "-q", "--allow-empty", "-m", "Add invoice\xE2\x80\xAEtxt.exe and \x1b[31m"});
        git_at(2, {"commit", "-q", "--allow-empty", "-m", piled_marks()});
        load_history();
    }
    std::unique_ptr<control_builder> render() {
        return render_history_table(page, context, changes, [](browse_page_message&&) {});
    }
    manual_timers timers;
};

// The message labels of the drawn rows, top to bottom.
void collect_message_labels(control& c, std::vector<label_control*>& out) {
    // The class text can be null, and a std::string must not be made from null, so that is tested
    // first. The whole text is compared, so a label with a further class, such as a failed row's,
    // is left out.
    if (auto* label = dynamic_cast<label_with_indent_control*>(&c);
        label && label->class_text() && std::string(label->class_text()) == "message_label")
        out.push_back(label);
    // Children are visited in their order and depth first, so the labels come out in the order of
    // the rows that hold them.
    for (control* child = c.first_child(); child; child = child->next_sibling())
        collect_message_labels(*child, out);
}

TEST_F(history_table_window, subjects_show_their_controls_and_draw_under_piles_of_marks) {
    outside_subjects_page p;
    constexpr int width = 420, height = 200;
    const SP<fake_theme> theme = table_theme();
    std::unique_ptr<control_builder> built = p.render();
    SP<control> table = built->create();
    table->set_theme(theme.get());
    window_impl* w = open(table.get(), width, height);
    ASSERT_NE(w, nullptr);
    p.timers.advance(200);
    pump();
    int pixels_width = 0, pixels_height = 0;
    const std::vector<uint32_t> pixels =
        px_headless_pixels(w->native_window(), &pixels_width, &pixels_height);
    std::vector<label_control*> labels;
    collect_message_labels(*table, labels);
    // The working-directory row's label has a class of its own: these are the two commits, newest first.
    ASSERT_EQ(labels.size(), 2u);
    // The two characters that could reorder or restyle text are spelled out as their code points.
    // The rest of the escape sequence, [31m, is ordinary text and stays.
    EXPECT_EQ(labels[1]->text(), "Add invoice<0x202e>txt.exe and <0x1b>[31m");
    // The graph keeps 256 bytes, which end inside a mark: the row leaves that half mark out.
    EXPECT_EQ(labels[0]->text(), outside_subjects_page::piled_marks().substr(0, 255));
    for (label_control* label : labels) {
        const rect b = label->bounds_in_window();
        size_t ink = 0;
        // The label's bounds are clipped to the image, since they may reach past the window and
        // would index outside the pixels. The mask drops the alpha byte, so white is recognised
        // whatever its alpha is.
        for (int y = std::max(0, int(b.y0)); y < std::min(pixels_height, int(b.y1)); ++y)
            for (int x = std::max(0, int(b.x0)); x < std::min(pixels_width, int(b.x1)); ++x)
                ink += (pixels[size_t(y) * size_t(pixels_width) + size_t(x)] & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_GT(ink, 10u) << "nothing drawn for " << label->text().substr(0, 20);
    }
    w->close();
}

} // namespace
