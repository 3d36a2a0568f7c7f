// Moving around the browse page over git-made histories: going to commits that only hidden refs
// reach, back and forward, parent, child, HEAD and the commit dialog, commits named by typed
// text, and entering and leaving search, blame and the tree view.
#include "corvane/browse/support/git_history.h"
#include "corvane/browse/support/git_page.h"
#include "corvane/browse/support/page_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using history_support::commit_file;

// Drives a page through navigation messages over small git histories and reads back where it
// lands: the selected subject, the rows, the recorded places, the mode and the focus effects.
// Commits are named by git revision and looked up as rows of the loaded graph, so a test commits
// first, then calls arrive, then selects. One page usually lives through a whole test and its back
// and forward places build up, so the steps can't be reordered freely. Typed ids use a page with
// made-up commits instead, and the side bar and banner tests need no history.
struct navigation : browse_test::git_page {
    // The whole graph as one batch, as the loader delivers it.
    void arrive() { update(browse_messages::commit_graph_loaded{true, false, load_graph()}); }
    int32_t row(const std::string& revision) { return page.history.index_of(node(revision)); }
    // The revision must have a row: row gives -1 for a hidden commit, and the range would become
    // {-1, 0}. Going through the message records the place being left, which select_row does not
    // do; tests choose between the two for that reason.
    void select(const std::string& revision) {
        update(browse_messages::set_history_selection{index_set({{row(revision), row(revision) + 1}})});
    }
    std::vector<std::string> row_subjects() {
        std::vector<std::string> out;
        for (const commit_summary* c : shown_rows(page))
            out.push_back(subject(c->id));
        return out;
    }
    // The targets focused, in order; the focus highlight as no target.
    std::vector<std::optional<page_control>> focused() const {
        // Control effects of another kind stay in the list as nullopt, so their order relative to
        // the focus changes can be checked. Effects that are not control effects are skipped.
        std::vector<std::optional<page_control>> out;
        for (const app_effect& e : effects)
            if (const auto* c = std::get_if<control_effect>(&e.payload))
                out.push_back(c->kind == control_effect_kind::focus ? std::optional(c->target)
                                                                    : std::nullopt);
        return out;
    }
};

// main: A B; feature from A: F1 F2, reached only by refs the page hides.
void make_hidden_feature(navigation& n) {
    commit_file(n.repo, "A");
    n.repo.git({"checkout", "-q", "-b", "feature"});
    commit_file(n.repo, "F1");
    commit_file(n.repo, "F2");
    n.repo.git({"checkout", "-q", "main"});
    commit_file(n.repo, "B");
    // Writes the remote-tracking ref directly, so no remote has to exist. It points at F2, the
    // same commit as the local branch.
    n.repo.git({"update-ref", "refs/remotes/origin/feature", "feature"});
    n.page.local_branches = {{"feature", n.id("feature")}, {"main", n.id("main")}};
    n.page.remote_branches = {{"origin/feature", n.id("feature")}};
    // The graph arrives before the refs are hidden, so F1 and F2 are loaded but lose their rows.
    // Showing a ref again can then bring them back without another load.
    n.arrive();
    set_refs_excluded(
        n.page,
        {{ostrel::ref_kind::local_branch, "feature"}, {ostrel::ref_kind::remote_branch, "origin/feature"}},
        true, n.changes);
}

TEST(navigation_updates, a_commit_only_hidden_branches_reach_shows_its_branch_and_back_and_forward_cross_it) {
    navigation n;
    make_hidden_feature(n);
    ASSERT_EQ(n.row_subjects(), (std::vector<std::string>{"B", "A"}));
    n.select("main");

    // F1 has no row at this point, so the page must show a ref that reaches it before it can
    // select it. F2 gets a row as well, being the tip of that ref.
    n.update(browse_messages::navigate_to_commit{n.id("feature~1")});
    EXPECT_EQ(n.selected_subject(), "F1");
    std::vector<std::string> shown = n.row_subjects();
    // Sorted because commits made this quickly can share a timestamp, and the order of rows across
    // the two branches is not what is tested.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"A", "B", "F1", "F2"}));
    // Both hidden refs point at F2; the later candidate, the remote branch, is the one shown.
    EXPECT_FALSE(n.page.is_ref_excluded({ostrel::ref_kind::remote_branch, "origin/feature"}));
    EXPECT_TRUE(n.page.is_ref_excluded({ostrel::ref_kind::local_branch, "feature"}));

    n.update(browse_messages::navigate_back{});
    EXPECT_EQ(n.selected_subject(), "B");
    n.update(browse_messages::navigate_forward{});
    EXPECT_EQ(n.selected_subject(), "F1");
    n.update(browse_messages::navigate_back{});
    EXPECT_EQ(n.selected_subject(), "B");

    // A commit nothing reaches is logged and leaves the selection alone.
    ostrel::object_id unknown;
    // An id that belongs to no commit in the repository, so no hidden ref can lead to it.
    unknown.bytes.fill(0xab);
    n.update(browse_messages::navigate_to_commit{unknown});
    EXPECT_EQ(n.selected_subject(), "B");
}

TEST(navigation_updates, a_commit_only_the_hidden_stashes_reach_shows_the_stashes) {
    navigation n;
    commit_file(n.repo, "A");
    n.repo.write("A", "changed\n");
    n.repo.git({"stash", "-q"});
    n.page.local_branches = {{"main", n.id("main")}};
    ostrel::reflog_entry stash;
    stash.new_id = n.id("stash@{0}");
    n.page.stashes = {stash};
    n.arrive();
    set_refs_excluded(n.page, {{ostrel::ref_kind::stash, ""}}, true, n.changes);
    // Makes sure the stash really is hidden; otherwise the navigation below would pass without
    // showing anything.
    ASSERT_EQ(n.row("stash@{0}"), -1);

    n.update(browse_messages::navigate_to_commit{n.id("stash@{0}")});
    // Compared by id, since git writes the stash's subject itself.
    EXPECT_EQ(selected_commit(n.page), n.id("stash@{0}"));
    EXPECT_FALSE(n.page.is_ref_prefix_excluded({ostrel::ref_kind::stash, ""}));
}

TEST(navigation_updates, back_walks_every_earlier_place_and_a_new_place_clears_forward) {
    navigation n;
    for (const char* name : {"A", "B", "C", "D"})
        commit_file(n.repo, name);
    n.arrive();
    for (const char* revision : {"HEAD", "HEAD~1", "HEAD~2", "HEAD~3"})
        n.select(revision);
    EXPECT_EQ(n.page.back_locations.size(), 4u) << "the empty selection first, then D, C, B";

    // The selection is on A, with back holding empty, D, C, B. Three steps back leave just the
    // empty selection there and put A, B, C into forward; the step forward then takes C and leaves
    // two.
    for (const char* expected : {"B", "C", "D"}) {
        n.update(browse_messages::navigate_back{});
        EXPECT_EQ(n.selected_subject(), expected);
    }
    n.update(browse_messages::navigate_forward{});
    EXPECT_EQ(n.selected_subject(), "C");
    EXPECT_EQ(n.page.forward_locations.size(), 2u);

    // Selecting A from C records C as the place to go back to and drops A and B from forward. The
    // forward request after it finds nothing and stays on A, and back gives C rather than D.
    n.select("HEAD~3");
    EXPECT_TRUE(n.page.forward_locations.empty());
    n.update(browse_messages::navigate_forward{});
    EXPECT_EQ(n.selected_subject(), "A");
    n.update(browse_messages::navigate_back{});
    EXPECT_EQ(n.selected_subject(), "C");
}

TEST(navigation_updates, going_back_restores_a_range_by_its_two_ends) {
    navigation n;
    for (const char* name : {"A", "B", "C", "D", "E"})
        commit_file(n.repo, name);
    n.arrive();
    // The range is half open: rows 1 to 3 are D, C and B, with E above them in row 0.
    n.update(browse_messages::set_history_selection{index_set({{1, 4}})});
    n.select("HEAD");
    n.update(browse_messages::navigate_back{});
    // A place keeps the top and bottom commits of a selection, not what lies between, so D and B
    // come back as two separate ranges and C in row 2 is no longer selected.
    EXPECT_TRUE(n.page.history_selection.equals(index_set({{1, 2}, {3, 4}})));
    EXPECT_EQ(n.selected_subject(), "D");
    EXPECT_EQ(bottom_commit_id(n.page), n.id("HEAD~3"));
}

TEST(navigation_updates, typed_commit_ids) {
    // Three commits whose ids are all "10…", "11…" and "12…": one digit names none of them alone.
    browse_test::page_fixture f;
    f.make_history(3);
    const std::string middle = ostrel::to_hex(f.row_id(1));
    struct typed_case {
        std::string text;
        std::string error; // empty: the middle commit is selected
    };
    // Text made of hex digits, up to a full id of 40, is looked up, and an ambiguous prefix gets
    // the same message as one that matches nothing. Anything else is turned down by its form: 41
    // digits, a revision such as HEAD~1, or a trailing space, which is not trimmed and so shows up
    // as two spaces in the message.
    const std::vector<typed_case> cases = {
        {middle, ""},
        {"11", ""},
        {"1", "Unable to find commit 1"},
        {"13", "Unable to find commit 13"},
        {std::string(40, '0'), "Unable to find commit " + std::string(40, '0')},
        {middle + "1", middle + "1 doesn't look like a commit id"},
        {"HEAD~1", "HEAD~1 doesn't look like a commit id"},
        {"11 ", "11  doesn't look like a commit id"},
    };
    repo_client_context context;
    for (const typed_case& c : cases) {
        SCOPED_TRACE(c.text);
        // The page is shared by the cases, so the middle commit selected by one case must not make
        // the next one pass.
        clear_selection(f.page);
        std::vector<app_effect> effects;
        browse_page_changes changes;
        f.page.update(
            &changes, &effects, [](browse_page_message&&) {},
            browse_messages::navigate_to_commit_text{c.text});
        std::vector<std::string> errors;
        // Collects every dialog, so a second error would fail the comparison as well. A dialog
        // with a payload other than dialog_error makes std::get throw.
        for (const app_effect& e : effects)
            if (const auto* d = std::get_if<dialog_effect>(&e.payload))
                errors.push_back(std::get<dialog_error>(d->payload).text);
        if (c.error.empty()) {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(selected_commit(f.page), f.row_id(1));
        } else {
            EXPECT_EQ(errors, std::vector<std::string>{c.error});
            EXPECT_FALSE(commit_row_selected(f.page));
        }
    }
}

// A B, then side from B: S; main: C, merged as M.
void make_merge(navigation& n) {
    commit_file(n.repo, "A");
    commit_file(n.repo, "B");
    n.repo.git({"checkout", "-q", "-b", "side"});
    commit_file(n.repo, "S");
    n.repo.git({"checkout", "-q", "main"});
    commit_file(n.repo, "C");
    n.repo.git({"merge", "-q", "--no-ff", "-m", "M", "side"});
    // S stays reachable as the second parent of M after its branch is gone, so the graph still
    // holds it while no ref names it.
    n.repo.git({"branch", "-q", "-D", "side"});
    n.arrive();
}

TEST(navigation_updates, parent_and_child_go_back_up_the_way_they_came) {
    navigation n;
    make_merge(n);
    ASSERT_EQ(n.row_subjects(), (std::vector<std::string>{"M", "C", "B", "A"}));

    // Nothing selected: the parent of the working directory is HEAD.
    n.update(browse_messages::navigate_to_parent{});
    EXPECT_EQ(n.selected_subject(), "M");
    EXPECT_EQ(n.focused(), std::vector<std::optional<page_control>>{page_control::commit_table});
    // Each step takes the first parent, so M leads to C and not to S. The steps also record the
    // places that going to the child relies on further down.
    for (const char* expected : {"C", "B", "A"}) {
        n.update(browse_messages::navigate_to_parent{});
        EXPECT_EQ(n.selected_subject(), expected);
    }
    n.update(browse_messages::navigate_to_parent{});
    EXPECT_EQ(n.selected_subject(), "A") << "a root has no parent";

    // B has two children, C and the merged S: the way down came through C.
    n.select("HEAD~2");
    n.update(browse_messages::navigate_to_child{});
    EXPECT_EQ(n.selected_subject(), "C");
    n.update(browse_messages::navigate_to_child{});
    EXPECT_EQ(n.selected_subject(), "M");
    // At HEAD the next row up is the commit dialog.
    n.update(browse_messages::navigate_to_child{});
    EXPECT_TRUE(n.page.history_selection.empty());
    n.update(browse_messages::navigate_to_child{});
    EXPECT_TRUE(n.page.history_selection.empty()) << "the commit dialog has no child";
}

TEST(navigation_updates, child_without_a_recorded_way_takes_the_graph_child_with_a_row) {
    navigation n;
    make_merge(n);
    // Removes any recorded place, and select_row adds none, so the child has to come from the
    // graph alone.
    n.page.back_locations.clear();
    select_row(n.page, n.row("HEAD~2")); // B, with no way down recorded
    n.update(browse_messages::navigate_to_child{});
    // S is B's child too, but collapsed into the merge it has no row.
    EXPECT_EQ(n.selected_subject(), "C");
}

TEST(navigation_updates, head_and_the_commit_dialog) {
    navigation n;
    make_merge(n);
    n.select("HEAD~2");

    // In search results without HEAD, going to HEAD leaves the search.
    n.page.filtered_history.rows = {n.node("HEAD~2")};
    n.page.mode = ui_mode::search;
    select_row(n.page, 0);
    n.update(browse_messages::navigate_to_head{});
    EXPECT_EQ(n.page.mode, ui_mode::history);
    EXPECT_EQ(n.selected_subject(), "M");

    // Earlier steps moved the focus too; clearing leaves just the effects of going to the commit
    // dialog for the comparison.
    n.effects.clear();
    const size_t places = n.page.back_locations.size();
    n.update(browse_messages::navigate_to_commit_dialog{});
    EXPECT_TRUE(n.page.history_selection.empty());
    EXPECT_TRUE(working_directory_shown(n.page));
    EXPECT_EQ(n.focused(),
              (std::vector<std::optional<page_control>>{
                  page_control::details_panel, page_control::commit_message_container, std::nullopt}));
    // The dialog counts as a place of its own: M is recorded on the way there, and one step back
    // selects it again.
    EXPECT_EQ(n.page.back_locations.size(), places + 1);
    n.update(browse_messages::navigate_back{});
    EXPECT_EQ(n.selected_subject(), "M");
}

TEST(navigation_updates, blame_is_one_place_per_file_line_and_commit) {
    navigation n;
    for (const char* name : {"A", "B"})
        commit_file(n.repo, name);
    n.arrive();
    n.select("HEAD~1");
    // The blame's results hold the blamed commit, so it stays selected in them.
    n.page.filtered_history.rows = n.page.history.rows;
    const size_t places = n.page.back_locations.size();

    // The message carries no commit, so the blame takes the selected one, A at HEAD~1, although
    // HEAD is at B.
    n.update(browse_messages::blame_file{"A", 3});
    EXPECT_EQ(n.page.mode, ui_mode::blame);
    EXPECT_EQ(n.page.blame.commit_id, n.id("HEAD~1"));
    n.update(browse_messages::blame_file{"A", 3});
    EXPECT_EQ(n.page.back_locations.size(), places + 1) << "the same blame again is no new place";
    n.update(browse_messages::set_blame_line{7});
    EXPECT_EQ(n.page.blame.line, 7);
    n.update(browse_messages::blame_file{"A", 3});
    EXPECT_EQ(n.page.back_locations.size(), places + 2);

    // The subscription asks the search for the blamed file from the blamed commit.
    const repository_subscription s = n.page.subscriptions([](browse_page_message&&) {});
    // Guards the dereference on the next line, as the filter is an optional.
    ASSERT_TRUE(s.filter.has_value());
    EXPECT_NE(s.filter->query.find("from:" + ostrel::to_hex(n.id("HEAD~1"))), std::string::npos);

    n.update(browse_messages::exit_blame{});
    EXPECT_EQ(n.page.mode, ui_mode::history);
    EXPECT_TRUE(n.page.blame.path.empty());
    EXPECT_EQ(n.page.blame.line, 0);
    n.update(browse_messages::set_blame_line{9});
    EXPECT_EQ(n.page.blame.line, 0) << "outside blame the line is not kept";

    // Back returns to the blame as it was left, then to the blame at line 7.
    n.update(browse_messages::navigate_back{});
    EXPECT_EQ(n.page.mode, ui_mode::blame);
    EXPECT_EQ(n.page.blame.path, "A");
    EXPECT_EQ(n.page.blame.line, 3);
    n.update(browse_messages::navigate_back{});
    EXPECT_EQ(n.page.blame.line, 7);
    EXPECT_EQ(n.selected_subject(), "A");

    // A zero commit blames the selection, else HEAD.
    n.page.mode = ui_mode::history;
    clear_selection(n.page);
    // The empty id is the zero commit. With the selection cleared just above, HEAD is what
    // remains.
    n.update(browse_messages::blame_file_at{{}, "B", 1});
    EXPECT_EQ(n.page.blame.commit_id, n.id("HEAD"));
    n.update(browse_messages::blame_file_at{n.id("HEAD~1"), "A", 1});
    EXPECT_EQ(n.page.blame.commit_id, n.id("HEAD~1"));
}

// Keeps the input's own order, in which index 0 is the entry remembered last.
std::vector<std::string> entries_of(const history_input& input) {
    std::vector<std::string> entries;
    for (size_t i = 0; i < input.entries().size(); ++i)
        entries.emplace_back(input.entries().get(static_cast<int32_t>(i)));
    return entries;
}

TEST(navigation_updates, search_starts_from_the_typed_query_and_keeps_the_texts) {
    navigation n;
    for (const char* name : {"A", "B"})
        commit_file(n.repo, name);
    n.arrive();
    // Starts on another tab so that the switch to the history tab can be seen when search opens.
    n.page.side_bar_tab = side_bar_tab_kind::table_of_contents;

    n.update(browse_messages::toggle_search{});
    EXPECT_EQ(n.page.mode, ui_mode::search);
    EXPECT_EQ(n.page.side_bar_tab, side_bar_tab_kind::history);

    n.update(browse_messages::search{"author:x", true});
    EXPECT_EQ(n.page.search_input.text(), "author:x");
    const repository_subscription s = n.page.subscriptions([](browse_page_message&&) {});
    ASSERT_TRUE(s.filter.has_value());
    EXPECT_EQ(s.filter->query, "author:x");

    // Typing then stepping through the remembered queries keeps the draft.
    n.update(browse_messages::search{"message:y", false});
    // Of the two searches, just the one sent with true is remembered; message:y replaced the text
    // without becoming an entry.
    EXPECT_EQ(entries_of(n.page.search_input), (std::vector<std::string>{"author:x"}));
    // "mess" is a draft that belongs to no entry. Stepping to an older entry must set it aside,
    // because stepping back to newer has to return it.
    n.update(browse_messages::search_input{{history_input_message::text_changed, "mess", 0}});
    n.update(browse_messages::search_input{{history_input_message::older, "", 0}});
    EXPECT_EQ(n.page.search_input.text(), "author:x");
    n.update(browse_messages::search_input{{history_input_message::older, "", 0}});
    EXPECT_EQ(n.page.search_input.text(), "author:x") << "no entry is older";
    n.update(browse_messages::search_input{{history_input_message::newer, "", 0}});
    EXPECT_EQ(n.page.search_input.text(), "mess");

    // Leaving search remembers the text.
    n.update(browse_messages::toggle_search{});
    EXPECT_EQ(n.page.mode, ui_mode::history);
    EXPECT_EQ(entries_of(n.page.search_input), (std::vector<std::string>{"mess", "author:x"}));
    // Leaving shows the submitted entry; an edit stays with the entry it was made on while
    // another is chosen from the list.
    n.update(browse_messages::search_input{{history_input_message::text_changed, "typed", 0}});
    // The entries are now mess at index 0 and author:x at index 1. The edit to "typed" was made on
    // index 0, so selecting 0 again at the end gives "typed" and not "mess", while index 9 is out
    // of range and changes nothing.
    n.update(browse_messages::search_input{{history_input_message::select, "", 1}});
    EXPECT_EQ(n.page.search_input.text(), "author:x");
    n.update(browse_messages::search_input{{history_input_message::select, "", 9}});
    EXPECT_EQ(n.page.search_input.text(), "author:x") << "past the oldest entry";
    n.update(browse_messages::search_input{{history_input_message::select, "", 0}});
    EXPECT_EQ(n.page.search_input.text(), "typed");
}

TEST(navigation_updates, the_tree_view_opens_in_two_steps_and_closes_in_two) {
    navigation n;
    commit_file(n.repo, "A");
    n.arrive();
    n.select("HEAD");
    n.page.side_bar_tab = side_bar_tab_kind::table_of_contents;

    // The contents tab is already open, so the first request just turns tree mode on and leaves
    // the details empty. The second one opens the tree, and a third changes nothing.
    n.update(browse_messages::view_tree{});
    EXPECT_TRUE(n.page.toc_mode);
    EXPECT_EQ(n.page.details_view, (file_selection_target{section_none, -1}));
    n.update(browse_messages::view_tree{});
    EXPECT_EQ(n.page.details_view, (file_selection_target{section_commit_tree, -1}));
    n.update(browse_messages::view_tree{});
    EXPECT_EQ(n.page.details_view, (file_selection_target{section_commit_tree, -1}));

    // One exit clears both the mode and the details; repeating it is harmless.
    n.update(browse_messages::exit_tree_mode{});
    EXPECT_FALSE(n.page.toc_mode);
    EXPECT_EQ(n.page.details_view, (file_selection_target{section_none, -1}));
    n.update(browse_messages::exit_tree_mode{});
    EXPECT_EQ(n.page.details_view, (file_selection_target{section_none, -1}));

    // From another tab the tree view opens at once.
    n.page.side_bar_tab = side_bar_tab_kind::history;
    // Resets the mode by hand, so the tree opening on a single request is due to the tab it starts
    // from.
    n.page.toc_mode = false;
    n.update(browse_messages::view_tree{});
    EXPECT_EQ(n.page.side_bar_tab, side_bar_tab_kind::table_of_contents);
    EXPECT_EQ(n.page.details_view, (file_selection_target{section_commit_tree, -1}));
    // Choosing one of the commit's files leaves tree mode.
    n.page.toc_mode = true;
    // Naming a file section is enough to end tree mode; no separate exit message is sent.
    n.update(browse_messages::set_details_view{{section_commit_changes, 0}});
    EXPECT_FALSE(n.page.toc_mode);
}

TEST(navigation_updates, side_bar_switches_follow_the_column_settings) {
    struct switch_case {
        bool locations_as_column;
        bool graph_as_column;
        int kind; // 0 history, 1 table of contents, 2 locations
        side_bar_tab_kind tab;
        bool visible;
    };
    using tab = side_bar_tab_kind;
    // Every case starts hidden on the table of contents, or for kind 1 on the history.
    const std::vector<switch_case> cases = {
        {true, false, 0, tab::history, false},           {true, true, 0, tab::table_of_contents, false},
        {false, false, 0, tab::history, true},           {false, true, 0, tab::table_of_contents, false},
        {true, false, 1, tab::table_of_contents, false}, {false, false, 1, tab::table_of_contents, true},
        {true, false, 2, tab::table_of_contents, true}, // the column holds the locations
        {false, false, 2, tab::locations, true},
    };
    // With the graph as a column, asking for the history leaves the side bar as it was. With the
    // locations as a column, asking for the history or the contents may change the tab but does
    // not reveal the bar, while asking for the locations reveals it and keeps the tab.
    for (const switch_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locations_as_column << c.graph_as_column << c.kind);
        browse_test::git_page g;
        g.page.locations_as_column = c.locations_as_column;
        g.page.commit_graph_as_column = c.graph_as_column;
        // Starts on a tab other than the one asked for, so an unchanged tab can be told from a
        // switch.
        g.page.side_bar_tab = c.kind == 1 ? tab::history : tab::table_of_contents;
        g.page.side_bar_visible = false;
        if (c.kind == 0)
            g.update(browse_messages::show_history{});
        else if (c.kind == 1)
            g.update(browse_messages::show_table_of_contents{});
        else
            g.update(browse_messages::show_locations{});
        EXPECT_EQ(g.page.side_bar_tab, c.tab);
        EXPECT_EQ(g.page.side_bar_visible, c.visible);
        // Holds for each case, including those where neither the tab nor the visibility changes.
        EXPECT_EQ(g.effects.size(), 1u);
    }
}

TEST(navigation_updates, the_diverged_banner_and_overlays) {
    browse_test::git_page g;
    g.update(browse_messages::toggle_diverged_banner{});
    EXPECT_FALSE(g.page.diverged_banner_visible) << "in step with the upstream";
    g.page.upstream_status.ahead = 2;
    g.update(browse_messages::toggle_diverged_banner{});
    EXPECT_FALSE(g.page.diverged_banner_visible) << "only ahead";
    // Ahead 2 and behind 1: both counts must be above zero before the toggle shows the banner.
    g.page.upstream_status.behind = 1;
    g.update(browse_messages::toggle_diverged_banner{});
    EXPECT_TRUE(g.page.diverged_banner_visible);

    // Set beforehand to show that opening the palette hides the command status.
    g.page.command_status_visible = true;
    g.update(browse_messages::show_command_palette{"checkout", value(), {}});
    EXPECT_EQ(g.page.overlay, page_overlay::command_palette);
    EXPECT_EQ(g.page.palette_command, "checkout");
    EXPECT_FALSE(g.page.command_status_visible);
    // A row other than 0, so that the reset done by hiding the overlay can be seen.
    g.page.command_history_row = 5;
    g.update(browse_messages::hide_overlay{});
    EXPECT_EQ(g.page.overlay, page_overlay::none);
    EXPECT_EQ(g.page.command_history_row, 0);
}

} // namespace
