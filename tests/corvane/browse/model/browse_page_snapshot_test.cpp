// Snapshots of repositories that git put into merge, rebase, cherry-pick and revert states, taken
// by the repository source and applied to a browse page: the row-change records replay to the new
// lists, and the page reacts to operations starting and ending.
#include "corvane/browse/support/git_history.h"
#include "corvane/browse/support/git_page.h"
#include "corvane/operations/source/source_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using history_support::commit_file;

struct snapshot_page : browse_test::git_page {
    std::unique_ptr<test_support::source_harness> source;

    // Rescans and applies the snapshot, recording only this snapshot's changes and effects.
    void rescan() {
        if (!source)
            source = std::make_unique<test_support::source_harness>(repo);
        changes.clear();
        effects.clear();
        update(browse_messages::repository_snapshot{source->rescan(), 0});
    }
    // git, expected to fail (a conflict stops the command).
    void git_failing(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment = {}) {
        test_support::git_with_environment(repo.path(), arguments, environment);
    }
    size_t record_count() const {
        size_t n = 0;
        for (const auto& list : changes.lists)
            n += list.size();
        return n;
    }
};

// Replays the records on the old keys: removals drop, insertions take the new list's key.
template <class Key>
std::vector<Key> replay(std::vector<Key> old, const std::vector<list_change>& records,
                        const std::vector<Key>& now) {
    for (const list_change& c : records) {
        old.erase(old.begin() + static_cast<ptrdiff_t>(c.index),
                  old.begin() + static_cast<ptrdiff_t>(c.index + c.removed));
        for (uint64_t k = 0; k < c.inserted; ++k)
            old.insert(old.begin() + static_cast<ptrdiff_t>(c.index + k), now[c.index + k]);
    }
    return old;
}

template <class Entry>
std::vector<std::string> paths_of(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const Entry& e : entries) {
        if constexpr (requires { e.new_path; })
            out.push_back(e.new_path);
        else
            out.push_back(e.path);
    }
    return out;
}

TEST(browse_page_snapshot, staging_records_one_removal_and_one_insertion_that_replay_to_the_new_lists) {
    snapshot_page s;
    for (const char* name : {"a", "b", "c", "d"})
        s.repo.write(name, "one\n");
    s.repo.commit_all("files");
    for (const char* name : {"a", "b", "c", "d"})
        s.repo.write(name, "two\n");
    s.repo.git({"add", "c"});

    // The first snapshot's rows are not animated; the next ones are.
    s.rescan();
    ASSERT_EQ(paths_of(s.page.modified_files), (std::vector<std::string>{"a", "b", "d"}));
    for (const list_change& c : s.changes.list(change_list::modified_files))
        EXPECT_EQ(c.kind, row_animation::none);

    std::vector<std::string> old_modified = paths_of(s.page.modified_files);
    std::vector<std::string> old_staged = paths_of(s.page.staged_files);
    s.repo.git({"add", "b"});
    s.rescan();
    EXPECT_EQ(s.changes.list(change_list::modified_files),
              (std::vector<list_change>{{1, 1, 0, row_animation::animated}}));
    EXPECT_EQ(s.changes.list(change_list::staged_files),
              (std::vector<list_change>{{0, 0, 1, row_animation::animated}}));
    for (change_list other :
         {change_list::untracked_files, change_list::unmerged_files, change_list::submodules,
          change_list::local_branches, change_list::remote_branches, change_list::tags, change_list::remotes,
          change_list::stashes_front, change_list::stashes_back, change_list::unmerged_emptiness})
        EXPECT_TRUE(s.changes.list(other).empty()) << static_cast<int>(other);
    EXPECT_EQ(
        replay(old_modified, s.changes.list(change_list::modified_files), paths_of(s.page.modified_files)),
        paths_of(s.page.modified_files));
    EXPECT_EQ(replay(old_staged, s.changes.list(change_list::staged_files), paths_of(s.page.staged_files)),
              paths_of(s.page.staged_files));
    EXPECT_TRUE(s.effects.empty());

    // A rescan that finds nothing new records nothing.
    s.rescan();
    EXPECT_EQ(s.record_count(), 0u);

    // Everything staged: the commit message gets the focus once; not while an overlay is shown.
    s.page.overlay = page_overlay::merge_helper;
    s.repo.git({"add", "a"});
    s.rescan();
    EXPECT_TRUE(s.effects.empty());
    s.page.overlay = page_overlay::none;
    s.repo.git({"reset", "-q", "a"});
    s.rescan();
    // The details showed a modified file: with none left they show the first staged one.
    s.page.details_view = {section_modified, 1};
    s.repo.git({"add", "-A"});
    s.rescan();
    ASSERT_EQ(s.effects.size(), 1u);
    const auto* focus = std::get_if<control_effect>(&s.effects[0].payload);
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->target, page_control::commit_message_container);
    EXPECT_EQ(s.page.details_view, (file_selection_target{section_staged, 0}));
}

// main: base; "theirs" changes f one way, main another, so merging, picking or reverting stops.
void make_conflicting_branches(const test_support::git_repository& repo) {
    repo.write("f", "base\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "theirs"});
    repo.write("f", "theirs\n");
    repo.commit_all("theirs change");
    repo.git({"checkout", "-q", "main"});
    repo.write("f", "ours\n");
    repo.commit_all("our change");
}

TEST(browse_page_snapshot,
     a_merge_fills_an_empty_box_keeps_a_typed_one_and_remembers_only_an_edited_message) {
    struct merge_case {
        const char* typed;  // in the box before the merge starts
        const char* edited; // typed over the prepared message; null when left
        bool remembered;
    };
    const merge_case cases[] = {
        {"", nullptr, false},
        {"", "My merge", true},
        {"Typed first", nullptr, true},
    };
    for (const merge_case& c : cases) {
        snapshot_page s;
        make_conflicting_branches(s.repo);
        s.rescan();
        s.page.commit_message = c.typed;
        // A selected commit gives way to the working directory when the merge stops.
        s.page.history.rows = {s.node("HEAD")};
        select_row(s.page, 0);
        s.git_failing({"merge", "theirs"});
        s.rescan();
        ASSERT_FALSE(s.page.merge_heads.empty());
        ASSERT_FALSE(s.page.unmerged_files.empty());
        EXPECT_FALSE(commit_row_selected(s.page));
        EXPECT_EQ(s.page.back_locations.size(), 1u);
        EXPECT_EQ(s.changes.list(change_list::unmerged_emptiness),
                  (std::vector<list_change>{{0, 0, 1, row_animation::animated}}));
        const std::string prepared = s.page.merge_message;
        EXPECT_NE(prepared.find("Merge branch 'theirs'"), std::string::npos);
        EXPECT_EQ(s.page.commit_message, *c.typed ? std::string(c.typed) : prepared);
        if (c.edited)
            s.page.commit_message = c.edited;

        s.repo.write("f", "merged\n");
        s.repo.git({"add", "f"});
        s.repo.git({"commit", "-q", "--no-edit"});
        s.rescan();
        EXPECT_TRUE(s.page.merge_heads.empty());
        EXPECT_EQ(s.page.commit_message, s.page.commit_template);
        EXPECT_TRUE(s.page.merge_message.empty());
        EXPECT_EQ(s.page.previous_commit_messages.size(), c.remembered ? 1u : 0u) << c.typed;
        if (c.remembered && c.edited)
            EXPECT_EQ(s.page.previous_commit_messages.back(), std::string(c.edited));
    }
}

TEST(browse_page_snapshot, picks_reverts_and_rebases_stopping_return_to_the_working_directory) {
    struct stop_case {
        const char* name;
        std::vector<std::string> start;
        std::vector<std::string> finish;
        ostrel::object_id browse_page::*started_id; // null: judged by the rebase flags
    };
    const stop_case cases[] = {
        {"cherry-pick",
         {"cherry-pick", "theirs"},
         {"cherry-pick", "--abort"},
         &browse_page::cherry_pick_head},
        {"revert", {"revert", "--no-edit", "HEAD~1"}, {"revert", "--abort"}, &browse_page::revert_head},
        {"rebase", {"rebase", "theirs"}, {"rebase", "--abort"}, nullptr},
    };
    for (const stop_case& c : cases) {
        snapshot_page s;
        make_conflicting_branches(s.repo);
        if (std::string(c.name) == "revert") {
            // Reverting "our change" under a later change of the same line conflicts.
            s.repo.write("f", "later\n");
            s.repo.commit_all("later");
        }
        s.rescan();
        s.page.history.rows = {s.node("HEAD")};
        select_row(s.page, 0);
        s.git_failing(c.start);
        s.rescan();
        if (c.started_id)
            EXPECT_NE(s.page.*c.started_id, ostrel::object_id{}) << c.name;
        else
            EXPECT_TRUE(s.page.in_rebase) << c.name;
        EXPECT_FALSE(commit_row_selected(s.page)) << c.name;

        s.repo.git(c.finish);
        s.rescan();
        if (c.started_id)
            EXPECT_EQ(s.page.*c.started_id, ostrel::object_id{}) << c.name;
        else
            EXPECT_FALSE(s.page.in_rebase) << c.name;
        EXPECT_TRUE(s.page.unmerged_files.empty()) << c.name;
        EXPECT_EQ(s.changes.list(change_list::unmerged_emptiness),
                  (std::vector<list_change>{{0, 1, 0, row_animation::animated}}))
            << c.name;
    }
}

TEST(browse_page_snapshot,
     a_rebase_stopped_for_an_edit_sets_the_paused_flag_and_gives_back_the_draft_at_its_end) {
    snapshot_page s;
    commit_file(s.repo, "A");
    commit_file(s.repo, "B");
    s.rescan();
    s.git_failing({"rebase", "-i", "HEAD~1"}, {"GIT_SEQUENCE_EDITOR=sed -i s/^pick/edit/"});
    s.rescan();
    EXPECT_TRUE(s.page.in_rebase);
    EXPECT_TRUE(s.page.rebase_paused);
    s.page.saved_commit_message = "my draft";
    s.page.commit_message = "B";
    s.repo.git({"rebase", "--continue"});
    s.rescan();
    EXPECT_FALSE(s.page.in_rebase);
    EXPECT_FALSE(s.page.rebase_paused);
    EXPECT_EQ(s.page.commit_message, "my draft");
    EXPECT_FALSE(s.page.saved_commit_message.has_value());
}

TEST(browse_page_snapshot, checking_out_a_hidden_branch_shows_it_and_refs_become_history_tips) {
    snapshot_page s;
    commit_file(s.repo, "A");
    s.repo.git({"branch", "topic"});
    commit_file(s.repo, "B");
    s.repo.git({"tag", "v1", "HEAD~1"});
    s.rescan();
    EXPECT_EQ(s.page.local_branches.size(), 2u);
    EXPECT_EQ(s.changes.list(change_list::local_branches).size(), 2u);
    ASSERT_TRUE(s.page.head_commit);
    EXPECT_EQ(s.page.head_commit->id, s.id("HEAD"));

    const ostrel::owning_parsed_ref topic{ostrel::ref_kind::local_branch, "topic"};
    s.page.set_ref_excluded(topic, true);
    s.page.update_shown_refs();
    EXPECT_EQ(s.page.shown_local_branches.size(), 1u);

    s.repo.git({"checkout", "-q", "topic"});
    s.rescan();
    EXPECT_FALSE(s.page.is_ref_excluded(topic));
    EXPECT_EQ(s.page.shown_local_branches.size(), 2u);
    EXPECT_TRUE(s.page.history.heads.count(s.node("topic")));
    EXPECT_TRUE(s.page.history.heads.count(s.node("main")));

    // Hidden refs that are gone are forgotten at the next change of refs; a hidden tag that is
    // still there stays hidden.
    const ostrel::owning_parsed_ref v1{ostrel::ref_kind::tag, "v1"};
    const ostrel::owning_parsed_ref old_topic{ostrel::ref_kind::local_branch, "old"};
    s.page.set_ref_excluded(v1, true);
    s.page.set_ref_excluded(old_topic, true);
    s.repo.git({"branch", "another"});
    s.rescan();
    EXPECT_TRUE(s.page.is_ref_excluded(v1));
    EXPECT_EQ(s.page.excluded_refs.find(old_topic), nullptr);

    // A detached HEAD is a tip of its own, the first.
    s.repo.git({"checkout", "-q", "--detach", "main"});
    s.rescan();
    ASSERT_FALSE(history_tips(s.page).empty());
    EXPECT_EQ(history_tips(s.page).front(), s.node("HEAD"));
}

} // namespace
