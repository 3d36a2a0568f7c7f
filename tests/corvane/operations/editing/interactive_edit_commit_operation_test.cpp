// Interactive commit editing through the source, against a twin repository on which git's own
// "rebase -i" runs the same todo list: both must end at the same HEAD.
#include "corvane/operations/editing/interactive_edit_commit_operation.h"

#include "../source/source_test_support.h"
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/support/git_history_graph.h"
#include "support/text_lines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using test_support::command_log;
using test_support::git_repository;
using test_support::id_of;
using test_support::logging_events;
using test_support::pump_until;
using test_support::source_harness;

namespace {

using act = commit_edit_action_kind;

// Seven commits c1..c7, each on its own file, one minute apart: built the same way twice, they
// have the same ids.
void make_linear(const git_repository& repository) {
    // Dates are fixed from 1700000060 for c1 to 1700000420 for c7. Since each commit adds a file
    // of its own, the picks can be reordered without conflicts.
    for (int i = 1; i <= 7; ++i) {
        const std::string n = std::to_string(i);
        repository.write("f" + n + ".txt", "content " + n + "\n");
        repository.git({"add", "-A"});
        const std::string date = "@" + std::to_string(1700000000 + 60 * i) + " +0100";
        const auto made =
            test_support::git_with_environment(repository.path(), {"commit", "-q", "-m", "c" + n},
                                               {"GIT_AUTHOR_DATE=" + date, "GIT_COMMITTER_DATE=" + date});
        ASSERT_EQ(made.exit_code, 0) << made.err;
    }
}

// The full id, which stays valid while a rebase moves HEAD.
std::string hex(const git_repository& repository, const std::string& revision) {
    return ostrel::to_hex(id_of(repository, revision));
}

// c<n> of the fixture: HEAD is c7.
std::string rev(int n) {
    // rev(4) is "HEAD~3". This holds only while HEAD is c7: after an edit or a further commit the
    // same string names another commit.
    return "HEAD~" + std::to_string(7 - n);
}

// Runs one action to its end and returns what was logged. An empty commit leaves the request's
// single commit unset, as drop needs, which works from the list alone.
std::shared_ptr<command_log> edit(const git_repository& repository, act kind, const std::string& commit,
                                  const std::vector<std::string>& commits = {}) {
    source_harness harness(test_support::location_of(repository));
    // The operation's git gets the test environment's variables, each split at its first '='.
    for (const std::string& entry : test_support::git_environment()) {
        const size_t equals = entry.find('=');
        harness.settings.git_env.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    }
    harness.rescan();
    commit_graph graph;
    test_support::fill_graph_from_git(graph, repository.path());
    edit_request request;
    request.sub_kind = kind;
    if (!commit.empty())
        request.commit = id_of(repository, commit);
    // The list is passed on in the caller's order; the cases below give it newest first.
    for (const std::string& listed : commits)
        request.commits.push_back(id_of(repository, listed));
    auto log = std::make_shared<command_log>();
    harness.source->run_command(git_command::interactive_edit_commit(request, graph_handle(graph)),
                                file_diff_texts{}, std::make_unique<logging_events>(log));
    EXPECT_TRUE(pump_until(harness.runner, [&] { return log->finished; }));
    return log;
}

// git's own interactive rebase onto the base with the todo given as (word, revision) lines.
void twin_rebase(const git_repository& twin, const std::string& base,
                 const std::vector<std::pair<std::string, std::string>>& todo) {
    // The revisions are turned into ids before the rebase starts, because HEAD moves while it runs
    // and "HEAD~2" would then mean something else.
    std::string text;
    for (const auto& [word, revision] : todo)
        text += word + " " + hex(twin, revision) + "\n";
    const std::string file = twin.folder().path() + "/todo";
    test_support::write_script(file, text);
    const auto rebased =
        test_support::git_with_environment(twin.path(), {"rebase", "-i", hex(twin, base)},
                                           {"GIT_SEQUENCE_EDITOR=cp '" + file + "'", "GIT_EDITOR=true"});
    ASSERT_EQ(rebased.exit_code, 0) << rebased.err;
}

// The directory in which git keeps the state of an interactive rebase; it is gone once the rebase
// has finished or was aborted.
bool rebase_in_progress(const git_repository& repository) {
    return std::filesystem::exists(repository.path() + "/.git/rebase-merge");
}

} // namespace

TEST(interactive_edit_commit, each_action_makes_the_commits_git_makes_from_the_same_todo) {
    struct edit_case {
        const char* name;
        act kind;
        int commit; // 0: none
        std::vector<int> listed;
        int base;
        std::vector<std::pair<std::string, int>> todo;
    };
    const std::vector<edit_case> cases{
        {"move up", act::move_up, 4, {}, 3, {{"pick", 5}, {"pick", 4}, {"pick", 6}, {"pick", 7}}},
        {"move down",
         act::move_down,
         4,
         {},
         2,
         {{"pick", 4}, {"pick", 3}, {"pick", 5}, {"pick", 6}, {"pick", 7}}},
        {"squash rows 3 and 4 into 7",
         act::squash,
         2,
         {6, 5},
         1,
         {{"pick", 2}, {"squash", 5}, {"squash", 6}, {"pick", 3}, {"pick", 4}, {"pick", 7}}},
        {"fixup", act::fixup, 3, {5}, 2, {{"pick", 3}, {"fixup", 5}, {"pick", 4}, {"pick", 6}, {"pick", 7}}},
        {"drop", act::drop, 0, {5, 3}, 2, {{"drop", 3}, {"pick", 4}, {"drop", 5}, {"pick", 6}, {"pick", 7}}},
    };
    for (const edit_case& c : cases) {
        git_repository repository;
        git_repository twin;
        make_linear(repository);
        make_linear(twin);
        std::vector<std::string> listed;
        for (int n : c.listed)
            listed.push_back(rev(n));
        const auto log = edit(repository, c.kind, c.commit ? rev(c.commit) : "", listed);
        ASSERT_TRUE(log->result.success) << c.name << ": " << log->result.message;
        std::vector<std::pair<std::string, std::string>> todo;
        for (const auto& [word, n] : c.todo)
            todo.emplace_back(word, rev(n));
        twin_rebase(twin, rev(c.base), todo);
        // Equal HEAD ids cover the whole chain: trees, parents, authors, committers and messages.
        // The message comparison after it adds a readable difference when a squash goes wrong.
        EXPECT_EQ(repository.git({"rev-parse", "HEAD"}), twin.git({"rev-parse", "HEAD"})) << c.name;
        EXPECT_EQ(repository.git({"log", "--format=%B"}), twin.git({"log", "--format=%B"})) << c.name;
        // A rebase works on a detached HEAD, so this shows that the branch was moved and checked
        // out again.
        EXPECT_EQ(repository.git({"symbolic-ref", "HEAD"}), "refs/heads/main\n") << c.name;
        EXPECT_FALSE(rebase_in_progress(repository)) << c.name;
    }
}

TEST(interactive_edit_commit, a_conflict_leaves_a_rebase_that_abort_undoes) {
    git_repository repository;
    make_linear(repository);
    // c7 creates f7.txt and c8 changes it, which makes the order of these two commits matter.
    repository.write("f7.txt", "changed again\n");
    repository.git({"commit", "-qam", "c8 edits f7"});
    const std::string before = repository.git({"rev-parse", "HEAD"});
    // Below c7, c8 changes a file that does not exist yet.
    const auto log = edit(repository, act::move_down, "HEAD");
    EXPECT_FALSE(log->result.success);
    // The half-done rebase is left for the user to resolve or abort; the operation does not clean
    // it up.
    EXPECT_TRUE(rebase_in_progress(repository));
    const std::string status = repository.git({"status"});
    EXPECT_NE(status.find("interactive rebase in progress"), std::string::npos) << status;
    repository.git({"rebase", "--abort"});
    EXPECT_EQ(repository.git({"rev-parse", "HEAD"}), before);
    EXPECT_EQ(repository.git({"symbolic-ref", "HEAD"}), "refs/heads/main\n");
    EXPECT_FALSE(rebase_in_progress(repository));
}

TEST(interactive_edit_commit, edit_contents_stages_the_commit_and_says_so_once) {
    git_repository repository;
    make_linear(repository);
    // Kept as an id, because rev(5) counts from HEAD and HEAD is about to move below c5.
    const std::string c5 = hex(repository, rev(5));
    const auto log = edit(repository, act::edit_contents, rev(5));
    ASSERT_TRUE(log->result.success) << log->result.message;
    // The whole list is compared, so a second copy of the message or an extra event would fail the
    // test.
    EXPECT_EQ(log->events, (std::vector<std::string>{
                               "started",
                               "message: The selected commit has been undone.\nRe-commit the changes and "
                               "press continue when you are done.",
                               "finished"}));
    EXPECT_TRUE(rebase_in_progress(repository));
    // The changes of c5 are back in the index while HEAD stands on c4, its parent, ready to be
    // committed again.
    EXPECT_EQ(repository.git({"diff", "--cached", "--name-only"}), "f5.txt\n");
    EXPECT_EQ(repository.git({"rev-parse", "HEAD"}), repository.git({"rev-parse", c5 + "~1"}));
    repository.git({"commit", "-q", "-m", "c5 again"});
    const auto continued =
        test_support::git_with_environment(repository.path(), {"rebase", "--continue"}, {"GIT_EDITOR=true"});
    ASSERT_EQ(continued.exit_code, 0) << continued.err;
    EXPECT_FALSE(rebase_in_progress(repository));
    EXPECT_EQ(repository.git({"log", "--format=%s", "-3"}), "c7\nc6\nc5 again\n");
}

// Every refusal leaves no state directory behind and HEAD where it was.
TEST(interactive_edit_commit, refusals) {
    const std::string not_reachable = "Error: only commits reachable from HEAD can be modified";
    // prepare brings a fresh seven-commit repository into the state that must be refused; kind,
    // commit and listed then form the request, and message is the exact text expected.
    struct refusal_case {
        const char* name;
        std::function<void(const git_repository&)> prepare;
        act kind;
        std::string commit;
        std::vector<std::string> listed;
        std::string message;
    };
    const auto nothing = [](const git_repository&) {};
    // HEAD has no newer commit to swap with. Moving c2 down would put it below the root c1, which
    // leaves no parent to rebase onto, and editing the contents of c1 fails for the same lack.
    // With c4 as the squash target, the listed c3 lies below it and is not met between HEAD and
    // the target.
    const std::vector<refusal_case> cases{
        {"staged file",
         [](const git_repository& r) {
             // The staged change and the unstaged one in the next case are separate cases, since
             // git compares the index with HEAD and the work tree with the index in different
             // steps.
             r.write("f1.txt", "x\n"), r.git({"add", "f1.txt"});
         },
         act::move_up,
         rev(4),
         {},
         "Error: cannot edit commits while there are uncommitted changes"},
        {"modified file",
         [](const git_repository& r) { r.write("f1.txt", "x\n"); },
         act::move_up,
         rev(4),
         {},
         "Error: cannot edit commits while there are uncommitted changes"},
        {"HEAD up", nothing, act::move_up, "HEAD", {}, not_reachable},
        {"root down", nothing, act::move_down, rev(2), {}, "Error: cannot edit commits with no parents"},
        {"root contents",
         nothing,
         act::edit_contents,
         rev(1),
         {},
         "Error: cannot edit the contents of a commit with no parents"},
        {"squash list older than its target", nothing, act::squash, rev(4), {rev(3)}, not_reachable},
        {"merge in range",
         [](const git_repository& r) {
             // side branches off at c5 and is merged above c7, with one more commit on top. HEAD~3
             // is then c6, so the range to rewrite runs through the merge.
             r.git({"checkout", "-q", "-b", "side", "HEAD~2"});
             r.write("side.txt", "side\n");
             r.git({"add", "side.txt"});
             r.git({"commit", "-qm", "side"});
             r.git({"checkout", "-q", "main"});
             r.git({"merge", "-q", "--no-ff", "-m", "merge", "side"});
             r.write("f9.txt", "after\n");
             r.git({"add", "f9.txt"});
             r.git({"commit", "-qm", "after merge"});
         },
         act::move_up,
         "HEAD~3",
         {},
         "Error: can only edit linear commit histories"},
        {"rebase in progress",
         [](const git_repository& r) { std::filesystem::create_directory(r.path() + "/.git/rebase-apply"); },
         act::move_up,
         rev(4),
         {},
         "Error: cannot edit commits while rebase is in progress"},
        {"merge in progress",
         [](const git_repository& r) {
             // The file alone marks a merge as unfinished; no real conflict is needed. The
             // cherry-pick and revert cases do the same with their own files and expect the same
             // message.
             test_support::write_script(r.path() + "/.git/MERGE_HEAD", hex(r, "HEAD~1") + "\n");
         },
         act::move_up,
         rev(4),
         {},
         "Error: cannot edit commits while a merge is in progress"},
        {"cherry-pick in progress",
         [](const git_repository& r) {
             test_support::write_script(r.path() + "/.git/CHERRY_PICK_HEAD", hex(r, "HEAD~1") + "\n");
         },
         act::move_up,
         rev(4),
         {},
         "Error: cannot edit commits while a merge is in progress"},
        {"revert in progress",
         [](const git_repository& r) {
             test_support::write_script(r.path() + "/.git/REVERT_HEAD", hex(r, "HEAD~1") + "\n");
         },
         act::move_up,
         rev(4),
         {},
         "Error: cannot edit commits while a merge is in progress"},
    };
    for (const refusal_case& c : cases) {
        git_repository repository;
        make_linear(repository);
        c.prepare(repository);
        // Taken after prepare, which may itself have added commits.
        const std::string before = repository.git({"rev-parse", "HEAD"});
        const auto log = edit(repository, c.kind, c.commit, c.listed);
        EXPECT_FALSE(log->result.success) << c.name;
        EXPECT_EQ(log->result.message, c.message) << c.name;
        // Holds for the "rebase in progress" case too: it creates rebase-apply, while this check
        // looks for rebase-merge, the directory an interactive rebase would have made.
        EXPECT_FALSE(rebase_in_progress(repository)) << c.name;
        EXPECT_EQ(repository.git({"rev-parse", "HEAD"}), before) << c.name;
    }
}

// New files and a submodule checked out at another commit are not changes a rewrite loses.
TEST(interactive_edit_commit, untracked_files_and_a_moved_submodule_do_not_block) {
    git_repository repository;
    git_repository inner;
    make_linear(inner);
    make_linear(repository);
    // git refuses to clone a submodule from a local path by default, so the file protocol is
    // allowed for this one command.
    repository.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", inner.path(), "sub"});
    repository.git({"commit", "-qm", "add sub"});
    // The submodule now stands one commit behind the one recorded in "add sub", which git reports
    // as a modification of the work tree.
    test_support::git_with_environment(repository.path() + "/sub", {"checkout", "-q", "HEAD~1"}, {});
    repository.write("untracked.txt", "new\n");
    const auto log = edit(repository, act::move_up, "HEAD~2");
    EXPECT_TRUE(log->result.success) << log->result.message;
    // HEAD~2 was c6, below c7 and "add sub". Moving it up swaps it with c7, so from the newest
    // down the order is "add sub", c6, c7.
    EXPECT_EQ(repository.git({"log", "--format=%s", "-3"}), "add sub\nc6\nc7\n");
}
