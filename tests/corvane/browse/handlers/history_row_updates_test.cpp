// The history rows on the page as the graph and search results arrive: the selected commits stay
// selected through streamed batches, collapsing and expanding merges, and rewrites git made.
#include "corvane/browse/support/git_history.h"
#include "corvane/browse/support/git_page.h"
#include "corvane/operations/source/source_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using history_support::commit_file;

index_set rows_from(int32_t begin, int32_t end) {
    return index_set({{begin, end}});
}

struct history_updates : browse_test::git_page {
    void arrive(bool rebuilt, bool streamed, std::vector<commit_summary*> commits) {
        update(browse_messages::commit_graph_loaded{rebuilt, streamed, std::move(commits)});
    }
    int32_t row(const std::string& revision) { return page.history.index_of(node(revision)); }
    std::vector<std::string> row_subjects() {
        std::vector<std::string> out;
        for (const commit_summary* c : shown_rows(page))
            out.push_back(subject(c->id));
        return out;
    }
};

TEST(history_row_updates, streamed_batches_keep_the_selected_rows) {
    history_updates h;
    for (const char* name : {"A", "B", "C", "D", "E", "F"})
        commit_file(h.repo, name);
    std::vector<commit_summary*> all = h.load_graph();
    std::vector<commit_summary*> top(all.begin(), all.begin() + 3), rest(all.begin() + 3, all.end());

    h.arrive(true, false, top);
    set_selection(h.page, rows_from(1, 3));
    h.page.details_view = {section_commit_changes, 2};
    h.arrive(false, true, rest);
    EXPECT_EQ(h.page.history.rows.size(), 6u);
    EXPECT_TRUE(h.page.history_selection.equals(rows_from(1, 3)));
    EXPECT_EQ(h.selected_subject(), "E");
    EXPECT_EQ(h.page.details_view, (file_selection_target{section_commit_changes, 2}));

    // The same commits again from the start: the selection follows its commits, recorded as
    // growth nowhere.
    h.changes.clear();
    h.arrive(true, true, all);
    EXPECT_TRUE(h.page.history_selection.equals(rows_from(1, 3)));
    EXPECT_EQ(h.selected_subject(), "E");
    EXPECT_TRUE(h.changes.list(change_list::history).empty());
}

// main: A, merge of side (S1 S2) as M, then C on top.
void make_merged_side(const test_support::git_repository& repo) {
    commit_file(repo, "A");
    repo.git({"checkout", "-q", "-b", "side"});
    commit_file(repo, "S1");
    commit_file(repo, "S2");
    repo.git({"checkout", "-q", "main"});
    commit_file(repo, "B");
    repo.git({"merge", "-q", "--no-ff", "-m", "M", "side"});
    commit_file(repo, "C");
    repo.git({"branch", "-q", "-D", "side"});
}

TEST(history_row_updates, collapsing_and_expanding_keep_the_merge_selected) {
    history_updates h;
    make_merged_side(h.repo);
    h.arrive(true, false, h.load_graph());
    EXPECT_EQ(h.row_subjects(), (std::vector<std::string>{"C", "M", "B", "A"}));

    // Expand: the merge's branch comes in, the merge stays selected.
    select_row(h.page, h.row("HEAD~1"));
    h.update(browse_messages::expand_merge{});
    EXPECT_EQ(h.row_subjects(), (std::vector<std::string>{"C", "M", "S2", "S1", "B", "A"}));
    EXPECT_EQ(h.selected_subject(), "M");
    // Expanding an open merge asks nothing.
    h.page.update(
        &h.changes, nullptr, [&](browse_page_message&& m) { h.posted.push_back(std::move(m)); },
        browse_messages::expand_merge{});
    EXPECT_TRUE(h.posted.empty());

    // Collapse with a commit of the branch selected down to the merge: the merge is the bottom
    // selection only when it is the last row, so select the merge alone.
    select_row(h.page, h.row("HEAD~1"));
    h.update(browse_messages::collapse_merge{});
    EXPECT_EQ(h.row_subjects(), (std::vector<std::string>{"C", "M", "B", "A"}));
    EXPECT_EQ(h.selected_subject(), "M");

    // A selected commit that a collapse hides gives way to the merge.
    h.update(browse_messages::set_merge_expanded{h.node("HEAD~1"), true});
    select_row(h.page, h.row("HEAD~1^2"));
    EXPECT_EQ(h.selected_subject(), "S2");
    h.update(browse_messages::set_merge_expanded{h.node("HEAD~1"), false});
    EXPECT_EQ(h.selected_subject(), "M");

    // No merge selected: neither request does anything.
    select_row(h.page, 0);
    h.update(browse_messages::expand_merge{});
    EXPECT_EQ(h.row_subjects(), (std::vector<std::string>{"C", "M", "B", "A"}));
}

// Rewords the commit to "B reworded" with the command the page runs for it, run by the repository
// source; the command as the page's history would record it.
git_command reword(history_updates& h, const ostrel::object_id& commit, const ostrel::object_id& parent) {
    edit_commit_payload edit;
    edit.commit = commit;
    edit.graph = h.page.lend_graph();
    edit.message = "B reworded\n";
    edit.committer_name = "Edit Or";
    edit.committer_email = "editor@example.com";
    edit.committer_date = ostrel::pack_time(1800000000, 120);
    edit.parents = {parent};
    git_command command{edit};
    test_support::source_harness harness(h.repo);
    for (const std::string& entry : test_support::git_environment()) {
        const size_t equals = entry.find('=');
        harness.settings.git_env.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    }
    harness.rescan();
    auto log = std::make_shared<test_support::command_log>();
    harness.source->run_command(command, file_diff_texts{},
                                std::make_unique<test_support::logging_events>(log));
    EXPECT_TRUE(test_support::pump_until(harness.runner, [&] { return log->finished; }));
    EXPECT_TRUE(log->result.success) << log->result.message;
    return command;
}

TEST(history_row_updates, a_rebuilt_graph_after_rewording_selects_the_reworded_commit) {
    history_updates h;
    for (const char* name : {"A", "B", "C", "D"})
        commit_file(h.repo, name);
    h.arrive(true, false, h.load_graph());
    select_row(h.page, h.row("HEAD~2"));
    ASSERT_EQ(h.selected_subject(), "B");

    // Reword B with the command the page runs for it.
    const git_command command = reword(h, h.id("HEAD~2"), h.id("HEAD~3"));
    ASSERT_EQ(h.subject(h.id("HEAD~2")), "B reworded");
    h.page.command_history.push_back({1, command, "", "", command_status::succeeded, 0});

    h.arrive(true, false, h.load_graph());
    EXPECT_EQ(selected_commit(h.page), h.id("HEAD~2"));
    EXPECT_EQ(h.selected_subject(), "B reworded");
}

// Another branch still holds the reworded commit, so it keeps a row: the selection goes to the
// reworded commit all the same, once; selected again afterwards, the old commit stays selected.
TEST(history_row_updates, rewording_a_commit_another_branch_holds_selects_the_reworded_commit_once) {
    history_updates h;
    for (const char* name : {"A", "B", "C", "D"})
        commit_file(h.repo, name);
    h.repo.git({"branch", "side", "HEAD~1"});
    // Both branches head the history, as the loader starts it from every visible ref.
    const auto with_side = [&h] {
        std::vector<commit_summary*> commits = h.load_graph();
        h.page.history.set_tips({h.node("HEAD"), h.node("side")});
        return commits;
    };
    h.arrive(true, false, with_side());
    select_row(h.page, h.row("HEAD~2"));
    const ostrel::object_id old_b = h.id("HEAD~2");
    ASSERT_EQ(h.selected_subject(), "B");

    const git_command command = reword(h, old_b, h.id("HEAD~3"));
    ASSERT_EQ(h.id("side~1"), old_b) << "the old commit is still in the history";
    h.page.command_history.push_back({7, command, "", "", command_status::succeeded, 0});

    h.arrive(true, false, with_side());
    ASSERT_GE(h.page.history.index_of(h.node("side~1")), 0);
    EXPECT_EQ(selected_commit(h.page), h.id("HEAD~2"));
    EXPECT_EQ(h.selected_subject(), "B reworded");

    select_row(h.page, h.page.history.index_of(h.node("side~1")));
    h.arrive(true, false, with_side());
    EXPECT_EQ(selected_commit(h.page), old_b);
}

TEST(history_row_updates, a_lost_commit_without_a_rewrite_to_follow_goes_to_the_most_similar_or_nowhere) {
    history_updates h;
    for (const char* name : {"A", "B", "C"})
        commit_file(h.repo, name);
    h.arrive(true, false, h.load_graph());
    select_row(h.page, h.row("HEAD"));
    // C is replaced by a commit of the same subject and parent: the similar commit is chosen.
    h.repo.git({"reset", "-q", "--hard", "HEAD~1"});
    h.repo.write("C", "other\n");
    h.repo.commit_all("C");
    h.arrive(true, false, h.load_graph());
    EXPECT_EQ(selected_commit(h.page), h.id("HEAD"));

    // Gone without anything alike (a different author, parent and subject far away): nothing.
    select_row(h.page, h.row("HEAD"));
    h.repo.git({"reset", "-q", "--hard", "HEAD~2"});
    h.repo.git({"-c", "user.name=Somebody Else", "commit", "-q", "--allow-empty", "-m",
                "zzz qqq www unrelated words"});
    h.arrive(true, false, h.load_graph());
    EXPECT_FALSE(commit_row_selected(h.page));
}

// Rewrites of an interactive edit, on graphs written by hand: the rewritten commits are newer
// than what they replace.
TEST(history_row_updates, drops_and_moves_follow_the_recorded_interactive_edit) {
    struct drop_or_move {
        commit_edit_action_kind mode;
        const char* selected;           // the commit the edit named, selected before
        const char* expected;           // selected after
        std::vector<std::string> after; // the rewritten history, newest first
    };
    // Before: A B C D (D newest). Drop C: D' on B, B selected. Move C down: C' on A, B' on C', D'.
    // Move C up: D' on B, C' on D'.
    const drop_or_move cases[] = {
        {commit_edit_action_kind::drop, "C", "B", {"D2", "B", "A"}},
        {commit_edit_action_kind::move_down, "C", "C2", {"D2", "B2", "C2", "A"}},
        {commit_edit_action_kind::move_up, "C", "C2", {"C2", "D2", "B", "A"}},
    };
    for (const drop_or_move& c : cases) {
        history_updates h;
        for (const char* name : {"A", "B", "C", "D"})
            commit_file(h.repo, name);
        h.repo.git({"tag", "before"});
        h.arrive(true, false, h.load_graph());
        select_row(h.page, h.row("before~1"));
        ASSERT_EQ(h.selected_subject(), c.selected);

        // Rewrite with plain git: check out the new base and pick in the new order.
        h.repo.git({"checkout", "-q", "--detach", "before~3"});
        for (size_t i = c.after.size() - 1; i-- > 0;) {
            std::string name = c.after[i];
            if (name == "B") {
                h.repo.git({"reset", "-q", "--hard", "before~2"});
                continue;
            }
            std::string original = name.substr(0, 1);
            h.repo.git({"cherry-pick", "--allow-empty", "before~" + std::to_string(3 - (original[0] - 'A'))});
            h.repo.git({"commit", "-q", "--amend", "--allow-empty", "-m", name});
        }
        h.repo.git({"branch", "-q", "-f", "main", "HEAD"});
        h.repo.git({"checkout", "-q", "main"});
        h.repo.git({"tag", "-d", "before"});

        interactive_edit_payload edit;
        edit.request.sub_kind = c.mode;
        edit.request.commit = selected_commit(h.page);
        h.page.command_history.push_back({1, {edit}, "", "", command_status::succeeded, 0});
        h.arrive(true, false, h.load_graph());
        EXPECT_EQ(h.selected_subject(), c.expected) << "mode " << static_cast<int>(c.mode);
    }
}

TEST(history_row_updates, search_batches_index_their_matches_and_select_the_first_results) {
    history_updates h;
    for (const char* name : {"A", "B", "C"})
        commit_file(h.repo, name);
    std::vector<commit_summary*> all = h.load_graph();
    h.arrive(true, false, all);
    h.page.mode = ui_mode::search;

    // An empty first batch clears the selection; results that come later select the first one.
    select_row(h.page, 0);
    h.update(browse_messages::filtered_graph{"x", true, false, {}, {}});
    EXPECT_FALSE(commit_row_selected(h.page));
    EXPECT_EQ(h.page.filter_query, "x");
    h.update(browse_messages::filtered_graph{"x", false, false, {all[1]}, {filter_commit_data{"B", 1, 2}}});
    EXPECT_TRUE(h.page.history_selection.equals(rows_from(0, 1)));
    EXPECT_EQ(h.selected_subject(), "B");

    // A later batch keeps the choice; a commit seen again takes its newer index.
    h.update(browse_messages::filtered_graph{"x", false, true, {all[2], all[1]}, {{}, {}}});
    EXPECT_TRUE(h.page.filter_complete);
    EXPECT_EQ(h.selected_subject(), "B");
    ASSERT_EQ(h.page.search_matches.size(), 3u);
    ASSERT_EQ(h.page.search_match_data.size(), 3u);
    EXPECT_EQ(h.page.search_match_data[0].path, "B");
    EXPECT_EQ(h.page.search_match_index.find(all[1]->id)->value, 2u);

    // A new search keeps the selected commit when it is among its results.
    select_row(h.page, 1);
    ASSERT_EQ(h.selected_subject(), "A");
    h.update(browse_messages::filtered_graph{"y", true, false, {all[0], all[2]}, {{}, {}}});
    EXPECT_EQ(h.selected_subject(), "A");
    EXPECT_EQ(h.page.search_match_index.size(), 2u);
}

} // namespace
