// Rewording a commit through the source: what git shows of the rewritten history, the ref moved
// once at the end, and the runs that must not move it (a commit made meanwhile, a failing or
// chatty git); the path search's budgets on graphs built directly.
#include "corvane/operations/editing/edit_commit_operation.h"

#include "../source/source_test_support.h"
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/support/git_history_graph.h"
#include "corvane/operations/support/graph_builder.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/objects/object_store.h"
#include "support/encoded_commits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using test_support::command_log;
using test_support::git_repository;
using test_support::id_of;
using test_support::logging_events;
using test_support::pump_until;
using test_support::source_harness;
using test_support::temp_dir;

namespace {

// The committer given to every edit in this fixture. It differs from the "Author 1", "Author 2"
// names that commit() sets, so a check can tell a rewritten committer from an author that was
// kept.
const char* const editor_name = "Edit Or";
const char* const editor_email = "editor@example.com";
// The second argument is an offset in minutes: 120 shows up as "+0200" in the raw dates the tests
// expect.
const ostrel::packed_time editor_date = ostrel::pack_time(1800000000, 120);

// A fresh repository, graph and scratch folder for each test. commit() and merge() build the
// history, use_wrapper() may then put a script in git's place, and edit() runs the operation. The
// tests read the outcome through repo.git, which does not go through the wrapper, so runs() lists
// what the operation started and nothing else.
class edit_commit_test : public ::testing::Test {
protected:
    // Each commit one minute after the last, so that the history has an order by time.
    void commit(const std::string& file, const std::string& message) {
        // The file's content is the message, so a commit to an existing file needs a new message:
        // with the same content nothing would be staged and git commit would fail.
        repo.write(file, message + "\n");
        repo.git({"add", "-A"});
        // The counter goes up here and is read again for the author name, so the first commit is
        // dated 1700000060 and made by "Author 1", the second 1700000120 by "Author 2".
        const std::string date = "@" + std::to_string(1700000000 + 60 * ++commits_) + " +0100";
        const auto made =
            test_support::git_with_environment(repo.path(), {"commit", "-q", "-m", message},
                                               {"GIT_AUTHOR_DATE=" + date, "GIT_COMMITTER_DATE=" + date,
                                                "GIT_AUTHOR_NAME=Author " + std::to_string(commits_)});
        // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
        // checks.
        ASSERT_EQ(made.exit_code, 0) << made.err;
    }
    // Takes its time from the same counter as commit(), so the merge is later than both its
    // parents. --no-ff makes a merge commit even where a fast-forward would do.
    void merge(const std::string& branch, const std::string& message) {
        const std::string date = "@" + std::to_string(1700000000 + 60 * ++commits_) + " +0100";
        const auto made =
            test_support::git_with_environment(repo.path(), {"merge", "-q", "--no-ff", "-m", message, branch},
                                               {"GIT_AUTHOR_DATE=" + date, "GIT_COMMITTER_DATE=" + date});
        ASSERT_EQ(made.exit_code, 0) << made.err;
    }

    // A wrapper that stands in for git: `before` runs first with the arguments in "$@" and the
    // subcommand, past a leading "-c name=value", in "$sub".
    void use_wrapper(const std::string& before) {
        // commit-tree runs log their name, the ref update its arguments and reflog action.
        test_support::write_script(folder / "git",
                                   "sub=\"$1\"; [ \"$1\" = -c ] && sub=\"$3\"; "
                                   "if [ \"$sub\" = update-ref ]; then echo \"$* $GIT_REFLOG_ACTION\"; "
                                   "else echo \"$sub\"; fi >> \"" +
                                       folder / "runs" + "\"\n" + before + "\nexec git \"$@\"\n");
        // From here on edit() runs the script. The run is logged before `before` gets control, so
        // a snippet that exits early still leaves its line in the log. Otherwise exec replaces the
        // shell with git, whose exit code and output reach the operation unchanged.
        git_binary = folder / "git";
    }
    // A missing log reads as an empty string, which lets a test assert that no git was run at all.
    std::string runs() const {
        return std::filesystem::exists(folder / "runs") ? test_support::read_file(folder / "runs") : "";
    }

    // Rewords the commit at the revision through a fresh source, with the graph git lists.
    std::shared_ptr<command_log> edit(const std::string& revision, const std::string& message) {
        // A test that set a location, such as a linked work tree, edits there; the revisions below
        // are still resolved in the main repository.
        source_harness harness(location ? *location : test_support::location_of(repo));
        harness.settings.git_binary = git_binary;
        // Entries have the form NAME=value and are split at the first '=', so a value may contain
        // further ones.
        for (const std::string& entry : test_support::git_environment()) {
            const size_t equals = entry.find('=');
            harness.settings.git_env.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
        }
        for (const environment_variable& extra : extra_environment)
            harness.settings.git_env.push_back(extra);
        harness.rescan();
        // The graph is filled again on each call, so a second edit() in one test finds the commits
        // that the first one wrote.
        test_support::fill_graph_from_git(graph, repo.path());

        edit_commit_payload payload;
        payload.commit = id_of(repo, revision);
        payload.graph = graph_handle(graph);
        payload.message = message;
        payload.committer_name = editor_name;
        payload.committer_email = editor_email;
        payload.committer_date = editor_date;
        // %P prints the parents separated by spaces and ended by a newline. A merge gives two
        // entries; a root commit prints an empty line, which lines() drops, so its list stays
        // empty.
        for (const std::string& parent : lines(repo.git({"log", "-1", "--format=%P", revision}), ' '))
            payload.parents.push_back(
                ostrel::object_id_from_hex(parent.data(), parent.data() + parent.size()));

        // The log is shared between the test and the events object handed to the source, so it can
        // still be read once the source is done with its events.
        auto log = std::make_shared<command_log>();
        harness.source->run_command({payload}, file_diff_texts{}, std::make_unique<logging_events>(log));
        // The result arrives through the harness's runner, so its queue has to be pumped until the
        // finish event is logged. With EXPECT the log is returned even on a timeout; ASSERT cannot
        // be used in a function that returns a value.
        EXPECT_TRUE(pump_until(harness.runner, [&] { return log->finished; }));
        return log;
    }

    // Splits at the separator and also at newlines, dropping empty pieces: "a  b\n" split at ' '
    // gives "a" and "b".
    static std::vector<std::string> lines(const std::string& text, char separator = '\n') {
        std::vector<std::string> out;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find_first_of(std::string(1, separator) + "\n", at);
            if (end == std::string::npos)
                end = text.size();
            // Two separators in a row, or one at the start, give end == at; skipping that piece
            // keeps empty strings out of the result.
            if (end > at)
                out.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }
    std::string git(const std::vector<std::string>& arguments) const { return repo.git(arguments); }
    // What rewording must keep of every commit: tree, author and author date.
    std::string kept(const std::string& revision) const {
        // The order goes by author date because a reword keeps those dates, while the rewritten
        // commits share one committer date. Sorting by the latter could list the same commits in
        // another order before and after.
        return git({"log", "--author-date-order", "--format=%T %an %ae %ad", "--date=raw", revision});
    }

    // Holds the wrapper script, its log and whatever else a test needs outside the repository.
    temp_dir folder;
    git_repository repo;
    // A member rather than a local of edit(), so that a test can take its lock from another thread
    // while an edit runs.
    commit_graph graph;
    std::string git_binary;
    // Added to the environment of the operation's git only; the git calls a test makes itself do
    // not see it.
    std::vector<environment_variable> extra_environment;
    std::optional<ostrel::repository_location> location; // the main work tree when unset
    // Commits and merges made so far. It drives the dates and author names, and some tests build
    // unique file and branch names from it.
    int commits_ = 0;
};

} // namespace

TEST_F(edit_commit_test, rewording_head_writes_one_commit_and_moves_the_branch) {
    commit("a", "first");
    commit("b", "second");
    commit("c", "third");
    const std::string parent = git({"rev-parse", "HEAD~1"});
    const std::string before = kept("HEAD");
    const auto log = edit("HEAD", "third, reworded\n\nwith a body\n");
    ASSERT_TRUE(log->result.success) << log->result.message;
    EXPECT_EQ(log->events.front(), "started");
    EXPECT_EQ(log->events.back(), "finished");
    // The message already ends in a newline and git log adds one after the entry, hence two at the
    // end.
    EXPECT_EQ(git({"log", "--format=%B", "-1"}), "third, reworded\n\nwith a body\n\n");
    EXPECT_EQ(git({"rev-parse", "HEAD~1"}), parent);
    EXPECT_EQ(kept("HEAD"), before);
    EXPECT_EQ(git({"log", "-1", "--format=%cn %ce %cd", "--date=raw"}),
              "Edit Or editor@example.com 1800000000 +0200\n");
    // HEAD must still name the branch: the edit moves refs/heads/main and does not detach HEAD.
    EXPECT_EQ(git({"symbolic-ref", "HEAD"}), "refs/heads/main\n");
    EXPECT_EQ(git({"reflog", "-1", "--format=%gs", "main"}), "amend\n");
}

// The latest commit is the one most often reworded: the result must be the very commit that
// `git commit --amend` makes in a twin repository with the same committer and date, for a root
// commit, an ordinary one and a merge.
TEST_F(edit_commit_test, rewording_head_makes_the_commit_git_commit_amend_makes) {
    const std::string message = "reworded subject\n\nwith a body line\n";
    // The number of ordinary commits to make, and whether a side branch is then merged on top. A
    // merge case needs at least two commits, since the side starts at HEAD~1.
    struct head_case {
        const char* what;
        int commits;
        bool merge;
    };
    const head_case cases[] = {
        {"a root commit", 1, false}, {"a later commit", 3, false}, {"a merge", 2, true}};
    for (const head_case& c : cases) {
        SCOPED_TRACE(c.what);
        // An orphan branch gives each case a history with its own root. The counter keeps the
        // names apart: case-0, then case-1 after one commit, then case-4 after three more.
        repo.git({"checkout", "-q", "--orphan", std::string("case-") + std::to_string(commits_)});
        // The orphan checkout keeps the index of the previous case, so it is emptied here.
        // --ignore-unmatch lets the first case pass, where there is nothing to remove.
        repo.git({"rm", "-q", "-r", "--cached", "--ignore-unmatch", "."});
        for (int i = 0; i < c.commits; ++i)
            commit("f" + std::to_string(commits_), "commit " + std::to_string(commits_));
        if (c.merge) {
            const std::string side = "side-" + std::to_string(commits_);
            // The side starts one commit below the tip, so both branches have a commit of their
            // own and the merge gets two diverged parents.
            repo.git({"branch", side, "HEAD~1"});
            repo.git({"checkout", "-q", side});
            commit("s" + std::to_string(commits_), "side work");
            repo.git({"checkout", "-q", "-"});
            merge(side, "merge side");
        }
        // The clone is taken before the edit, so both repositories start from the same HEAD, and
        // git amends its copy without touching the one under test.
        temp_dir twin_folder;
        const std::string twin = twin_folder.path() + "/twin";
        ASSERT_EQ(
            test_support::git_with_environment(repo.path(), {"clone", "-q", repo.path(), twin}, {}).exit_code,
            0);
        const std::string branch = git({"symbolic-ref", "--short", "HEAD"});
        // The committer's name, address and date repeat the editor constants; "1800000000 +0200"
        // is editor_date written out. A difference in any of them would change the id compared
        // below.
        const auto amended = test_support::git_with_environment(
            twin, {"commit", "-q", "--amend", "--allow-empty", "-m", message},
            {std::string("GIT_COMMITTER_NAME=") + editor_name,
             std::string("GIT_COMMITTER_EMAIL=") + editor_email, "GIT_COMMITTER_DATE=1800000000 +0200"});
        ASSERT_EQ(amended.exit_code, 0) << amended.err;

        const auto log = edit("HEAD", message);
        ASSERT_TRUE(log->result.success) << log->result.message;
        // A commit's id is a hash over its tree, parents, author, committer, headers and message,
        // so equal ids mean that the two commits agree byte for byte.
        EXPECT_EQ(git({"rev-parse", "HEAD"}),
                  test_support::git_with_environment(twin, {"rev-parse", "HEAD"}, {}).out);
        EXPECT_EQ(git({"symbolic-ref", "--short", "HEAD"}), branch);
    }
}

TEST_F(edit_commit_test, rewording_an_older_commit_rewrites_the_path_and_keeps_side_parents) {
    // From the tip down, the first-parent line is tip, "merge side", "after target", target, base,
    // so the target is HEAD~3 and the base HEAD~4. The commit on side hangs off the base and does
    // not descend from the target, so it needs no rewrite.
    commit("a", "base");
    repo.git({"branch", "side"});
    commit("b", "target");
    commit("c", "after target");
    repo.git({"checkout", "-q", "side"});
    commit("s", "off the path");
    repo.git({"checkout", "-q", "main"});
    merge("side", "merge side");
    commit("d", "tip");
    const std::string side = git({"rev-parse", "side"});
    const std::string base = git({"rev-parse", "HEAD~4"});
    const std::string before = kept("HEAD");
    // Ids and committers from the base down, compared after the edit to show that the rewrite
    // stops at the target.
    const std::string committers_below = git({"log", "--format=%H %cn %cd", "HEAD~4"});
    const auto log = edit("HEAD~3", "target, reworded\n");
    ASSERT_TRUE(log->result.success) << log->result.message;

    EXPECT_EQ(git({"log", "--first-parent", "--format=%s"}),
              "tip\nmerge side\nafter target\ntarget, reworded\nbase\n");
    EXPECT_EQ(kept("HEAD"), before);
    // The merge keeps its parent off the path; nothing below the target changes.
    EXPECT_EQ(git({"rev-parse", "HEAD~1^2"}), side);
    EXPECT_EQ(git({"rev-parse", "HEAD~4"}), base);
    EXPECT_EQ(git({"log", "--format=%H %cn %cd", "HEAD~4"}), committers_below);
    // The four commits from the tip to the target carry the new committer, including the three
    // whose messages were not edited, because each was written again to name its new parent.
    EXPECT_EQ(git({"log", "--first-parent", "-4", "--format=%cn %ce %cd", "--date=raw"}),
              "Edit Or editor@example.com 1800000000 +0200\nEdit Or editor@example.com 1800000000 +0200\n"
              "Edit Or editor@example.com 1800000000 +0200\nEdit Or editor@example.com 1800000000 +0200\n");
    EXPECT_EQ(git({"reflog", "-1", "--format=%gs", "main"}), "amend\n");
}

namespace {

// The commit object's "encoding" header (or none) and its message bytes.
std::string encoding_and_message(const git_repository& repository, const std::string& revision) {
    // cat-file prints the stored bytes, whereas git log would convert the message to its output
    // encoding and hide a change.
    const std::string object = repository.git({"cat-file", "commit", revision});
    // The first blank line ends the headers; what follows is the message.
    const size_t end = object.find("\n\n");
    const size_t header = object.find("\nencoding ");
    // An "encoding" line counts only before the blank line, so one inside the message is not taken
    // for a header. Without such a line find gives npos, which is not below end. A plain commit
    // "base" yields "no encoding|base\n".
    const std::string encoding =
        header < end ? object.substr(header + 1, object.find('\n', header + 1) - header - 1) : "no encoding";
    return encoding + "|" + object.substr(end + 2);
}

} // namespace

// Commits in other encodings: the ones a reword writes again keep their bytes and their encoding
// whatever the config says; the new message, typed as UTF-8 text, reads back as that text.
TEST_F(edit_commit_test, rewording_keeps_every_other_message_as_it_was_stored) {
    commit("a", "base");
    const std::vector<test_support::encoded_message>& messages = test_support::encoded_messages();
    for (const test_support::encoded_message& message : messages)
        test_support::commit_encoded(repo, message);
    // Set after the encoded commits exist, so it can only affect the rewrite: a commit written
    // under this setting without care would get an ISO-8859-2 header that the original lacks.
    repo.git({"config", "i18n.commitEncoding", "ISO-8859-2"});
    const size_t count = messages.size();
    // before[i] belongs to HEAD~i. A reword keeps the number of commits, so the same index fits
    // the rewritten history too.
    std::vector<std::string> before;
    for (size_t i = 0; i < count; ++i)
        before.push_back(encoding_and_message(repo, "HEAD~" + std::to_string(i)));

    // The base lies below all the encoded commits, so rewording it makes the operation write each
    // of them again.
    const auto log = edit("HEAD~" + std::to_string(count), "base, reworded\n");
    ASSERT_TRUE(log->result.success) << log->result.message;
    // Without an output encoding git log falls back to i18n.commitEncoding, so the UTF-8
    // comparison has to name its own.
    EXPECT_EQ(git({"-c", "i18n.logOutputEncoding=UTF-8", "log", "-1", "--format=%s",
                   "HEAD~" + std::to_string(count)}),
              "base, reworded\n");
    // HEAD, whose message has no header and bytes that are not UTF-8, is left out: git's
    // commit-tree stores such bytes as Latin-1 turned into UTF-8, and no commit it writes keeps them.
    for (size_t i = 1; i < count; ++i)
        EXPECT_EQ(encoding_and_message(repo, "HEAD~" + std::to_string(i)), before[i]) << i;

    // Text beyond ASCII, spelled as bytes so that the check does not depend on how the compiler
    // reads this source file.
    const std::string typed = "Caf\xc3\xa9 reworded \xe2\x80\x94 \xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd\n";
    // The oldest of the encoded commits, directly above the base; the second edit replaces its
    // message.
    const std::string latin1 = "HEAD~" + std::to_string(count - 1);
    const auto again = edit(latin1, typed);
    ASSERT_TRUE(again->result.success) << again->result.message;
    EXPECT_EQ(git({"-c", "i18n.logOutputEncoding=UTF-8", "log", "-1", "--format=%B", latin1}), typed + "\n");
    // Stops one earlier than the loop above, because HEAD~(count - 1) now has the typed message.
    // The first snapshot still serves: the first edit left these messages as they were.
    for (size_t i = 1; i + 1 < count; ++i)
        EXPECT_EQ(encoding_and_message(repo, "HEAD~" + std::to_string(i)), before[i]) << i;
}

TEST_F(edit_commit_test, commits_reached_through_both_sides_of_a_merge_are_written_once) {
    commit("a", "base");
    commit("t", "target");
    repo.git({"branch", "other"});
    commit("x1", "one side");
    repo.git({"checkout", "-q", "other"});
    commit("x2", "other side");
    repo.git({"checkout", "-q", "main"});
    merge("other", "join");
    // An empty snippet changes nothing about the runs; the wrapper only records them.
    use_wrapper("");
    const std::string before = kept("HEAD");
    // rev-parse ends its output with a newline; the first 40 characters are the id alone.
    const std::string started_at = git({"rev-parse", "HEAD"}).substr(0, 40);
    const auto log = edit("HEAD~2", "target, reworded\n");
    ASSERT_TRUE(log->result.success) << log->result.message;
    // Four runs for the target, its two children and the join; a walk that wrote the target once
    // per side would need five. update-ref gets the new id and then the old one, which makes git
    // refuse the move if the branch is elsewhere by then. The last word, "edit", is the reflog
    // action from the environment.
    EXPECT_EQ(runs(),
              "commit-tree\ncommit-tree\ncommit-tree\ncommit-tree\nupdate-ref -m amend --end-of-options "
              "refs/heads/main " +
                  git({"rev-parse", "HEAD"}).substr(0, 40) + " " + started_at + " edit\n");
    EXPECT_EQ(kept("HEAD"), before);
    // Both sides must hang on the same rewritten target, not on two copies of it.
    EXPECT_EQ(git({"rev-parse", "HEAD^1^"}), git({"rev-parse", "HEAD^2^"}));
    EXPECT_EQ(git({"log", "-1", "--format=%s", "HEAD^2^"}), "target, reworded\n");
    // Base, target, two sides and the join; a duplicated target would make it six.
    EXPECT_EQ(git({"rev-list", "--count", "HEAD"}), "5\n");
}

TEST_F(edit_commit_test, a_detached_head_moves_and_the_branch_stays) {
    commit("a", "first");
    commit("b", "second");
    repo.git({"checkout", "-q", "--detach"});
    const std::string branch = git({"rev-parse", "main"});
    use_wrapper("");
    const auto log = edit("HEAD~1", "first, reworded\n");
    ASSERT_TRUE(log->result.success) << log->result.message;
    // With HEAD detached, update-ref is given HEAD itself instead of a branch name. The expected
    // old id is still main's, since HEAD was detached at that commit.
    EXPECT_EQ(runs(), "commit-tree\ncommit-tree\nupdate-ref -m amend --end-of-options HEAD " +
                          git({"rev-parse", "HEAD"}).substr(0, 40) + " " + branch.substr(0, 40) + " edit\n");
    EXPECT_EQ(git({"rev-parse", "main"}), branch);
    EXPECT_EQ(git({"log", "--format=%s", "HEAD"}), "second\nfirst, reworded\n");
    EXPECT_EQ(git({"reflog", "-1", "--format=%gs", "HEAD"}), "amend\n");
    EXPECT_NE(git({"rev-parse", "HEAD"}), branch);
}

TEST_F(edit_commit_test, a_detached_head_of_a_linked_work_tree_moves_and_not_the_main_one) {
    commit("a", "first");
    commit("b", "second");
    // Both work trees start at the same commit, so only the HEAD named decides what moves.
    const std::string linked = folder / "linked";
    repo.git({"worktree", "add", "-q", "--detach", linked});
    const std::string branch = git({"rev-parse", "main"});
    // Points the source at the linked work tree's own git directory, which has its own HEAD file.
    location = ostrel::repository_location();
    location->git_dir = repo / ".git/worktrees/linked";
    location->work_tree = linked;
    // The target is passed as an id, cut to 40 characters to lose the newline, so it does not
    // depend on which work tree's HEAD resolves it.
    const auto log = edit(branch.substr(0, 40), "second, reworded\n");
    ASSERT_TRUE(log->result.success) << log->result.message;
    EXPECT_EQ(git({"rev-parse", "main"}), branch);
    EXPECT_EQ(git({"symbolic-ref", "HEAD"}), "refs/heads/main\n");
    // Read from inside the linked work tree, whose HEAD is the one that had to move.
    EXPECT_EQ(test_support::git(linked, {"log", "--format=%s", "HEAD"}).out, "second, reworded\nfirst\n");
}

TEST_F(edit_commit_test, with_commit_gpgsign_every_rewritten_commit_is_signed) {
    commit("a", "first");
    commit("b", "second");
    commit("c", "third");
    // A keyring of its own, so the test neither needs nor changes the user's keys.
    const temp_dir keys;
    // The key's user id repeats the editor's name and address, because git picks the key by the
    // committer when no signing key is configured. The empty passphrase avoids a prompt.
    const auto generated = test_support::run_command(
        {"gpg", "--batch", "--quiet", "--passphrase", "", "--quick-gen-key",
         std::string(editor_name) + " <" + editor_email + ">", "ed25519", "sign", "never"},
        "", "", {"GNUPGHOME=" + keys.path()});
    ASSERT_EQ(generated.exit_code, 0) << generated.err;
    // Switched on after the three commits, so they are unsigned. git's commit-tree does not act on
    // this setting by itself; the operation has to ask for a signature in each run.
    repo.git({"config", "commit.gpgsign", "true"});
    extra_environment.emplace_back("GNUPGHOME", keys.path());
    const auto log = edit("HEAD~1", "second, reworded\n");
    // EXPECT rather than ASSERT, so that a failure still reaches the gpg-agent shutdown at the
    // end.
    EXPECT_TRUE(log->result.success) << log->result.message;
    for (const char* revision : {"HEAD", "HEAD~1"}) {
        const auto verified = test_support::git_with_environment(repo.path(), {"verify-commit", revision},
                                                                 {"GNUPGHOME=" + keys.path()});
        EXPECT_EQ(verified.exit_code, 0) << revision << ": " << verified.err;
    }
    // The commit below the target was not rewritten and so has no signature to verify.
    EXPECT_NE(test_support::git(repo.path(), {"verify-commit", "HEAD~2"}).exit_code, 0);
    // gpg starts an agent for this key folder that would outlive the test.
    test_support::run_command({"gpgconf", "--kill", "gpg-agent"}, "", "", {"GNUPGHOME=" + keys.path()});
}

TEST_F(edit_commit_test, an_unreachable_target_runs_no_git) {
    commit("a", "base");
    repo.git({"branch", "side"});
    commit("b", "main tip");
    repo.git({"checkout", "-q", "side"});
    commit("s", "side tip");
    repo.git({"checkout", "-q", "main"});
    use_wrapper("");
    const std::string head = git({"rev-parse", "HEAD"});
    const auto log = edit("side", "never\n");
    EXPECT_FALSE(log->result.success);
    EXPECT_EQ(log->result.message, "This commit is not reachable from HEAD, so cannot be edited");
    // Not even a commit-tree: the refusal comes from the graph, before any object is written.
    EXPECT_EQ(runs(), "");
    EXPECT_EQ(git({"rev-parse", "HEAD"}), head);
}

// The page's thread takes the graph's lock on every update: the edit must not hold it while git
// runs. Each run waits until the test has taken and released the lock; one that waits in vain
// notes it.
TEST_F(edit_commit_test, git_runs_while_the_graph_stays_free_to_lock) {
    commit("a", "first");
    commit("b", "second");
    const std::string go = folder / "go";
    // A run polls up to 200 times, 0.1 seconds apart, so about 20 seconds, and then goes on
    // regardless. An edit that held the lock would therefore end and fail the check below instead
    // of hanging the test. Once the file exists, later runs pass without waiting.
    use_wrapper("i=0; while [ ! -e \"" + go + "\" ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done; " +
                "[ -e \"" + go + "\" ] || echo 'waited in vain' >> \"" + folder / "runs" + "\"");
    // Lets the thread leave its loop if the edit ends without having run git; otherwise the join
    // would never return.
    std::atomic<bool> done{false};
    std::thread page_thread([&] {
        // The wrapper notes a run before it waits.
        while (runs().empty() && !done)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        { mutex_lock held(graph.lock); }
        // Created only after the lock was taken and released, so a git run that sees the file
        // proves that the lock was free while git was running.
        std::ofstream(go).put('\n');
    });
    const auto log = edit("HEAD~1", "first, reworded\n");
    done = true;
    page_thread.join();
    ASSERT_TRUE(log->result.success) << log->result.message;
    EXPECT_EQ(runs().find("waited in vain"), std::string::npos) << runs();
    EXPECT_EQ(git({"log", "--format=%s"}), "second\nfirst, reworded\n");
}

TEST_F(edit_commit_test, a_commit_made_before_the_ref_moves_keeps_the_branch) {
    commit("a", "first");
    commit("b", "second");
    const std::string started_at = git({"rev-parse", "HEAD"});
    // The extra commit lands after the new commits are written and just before the real
    // update-ref, when the old id given to that command is already out of date.
    use_wrapper("if [ \"$1\" = update-ref ]; then git -C \"" + repo.path() +
                "\" commit -q --allow-empty -m meanwhile; fi");
    const auto log = edit("HEAD~1", "first, reworded\n");
    EXPECT_FALSE(log->result.success);
    // The failure of update-ref itself, which refuses because the branch is no longer at the
    // expected id.
    EXPECT_EQ(log->result.message, "git failed with exit code 128");
    EXPECT_EQ(git({"log", "--format=%s", "main"}), "meanwhile\nsecond\nfirst\n");
    EXPECT_EQ(git({"rev-parse", "main~1"}), started_at);
    // git's own explanation has to reach the command's output, since the result message holds only
    // the exit code.
    EXPECT_NE(log->output.find("but expected"), std::string::npos) << log->output;
}

TEST_F(edit_commit_test, warnings_on_standard_error_do_not_hide_the_new_id) {
    commit("a", "first");
    commit("b", "second");
    // The line goes to standard error in each run. If both streams were read as one, the warning
    // would be taken for part of the commit id that commit-tree prints.
    use_wrapper("echo 'warning: commit message did not conform to UTF-8' >&2");
    const auto log = edit("HEAD~1", "first, reworded\n");
    ASSERT_TRUE(log->result.success) << log->result.message;
    EXPECT_EQ(git({"log", "--format=%s"}), "second\nfirst, reworded\n");
}

TEST_F(edit_commit_test, a_failing_commit_tree_moves_no_ref_even_after_printing_an_id) {
    commit("a", "first");
    commit("b", "second");
    const std::string head = git({"rev-parse", "HEAD"});
    // The real commit-tree runs and prints a valid id, then the script exits with 3. The exit code
    // must count for more than the usable output.
    use_wrapper("if [ \"$sub\" = commit-tree ]; then git \"$@\"; exit 3; fi");
    const auto log = edit("HEAD~1", "first, reworded\n");
    EXPECT_FALSE(log->result.success);
    // The message names the commit being rewritten by its old id, which HEAD~1 still gives because
    // HEAD has not moved.
    EXPECT_EQ(log->result.message, "Failed to update commit " + git({"rev-parse", "HEAD~1"}).substr(0, 40));
    // One run only: after the first failure neither the child commit nor the ref is attempted.
    EXPECT_EQ(runs(), "commit-tree\n");
    EXPECT_EQ(git({"rev-parse", "HEAD"}), head);
}

namespace {

// Runs the edit over a graph built directly; the store is empty, so a target the search reaches
// ends at its object read, and one it does not reach ends before it.
std::string edit_over_graph(commit_graph& graph, const ostrel::object_id& head,
                            const ostrel::object_id& target) {
    ostrel::posix_file_system fs;
    ostrel::object_store empty(&fs);
    edit_commit_repository repository;
    repository.objects = &empty;
    repository.head_id = head;
    repository.common_dir = "/nonexistent";
    edit_commit_payload payload;
    payload.commit = target;
    payload.graph = graph_handle(graph);
    auto log = std::make_shared<command_log>();
    git_process_settings settings;
    // No such program exists, so these tests depend on the graph search alone and not on an
    // installed git.
    settings.git_binary = "/nonexistent/git";
    work_queue delivery;
    manual_queue_runner runner(delivery);
    run_command_operation(
        std::make_unique<edit_commit_operation>(payload, settings, std::make_unique<logging_events>(log)),
        delivery, repository);
    // The operation reports through the delivery queue, so the queue is drained before the log is
    // read.
    runner.run_until_idle();
    return log->result.message;
}

// Takes the small numbers under which graph_builder creates its commits.
std::string edit_over_graph(commit_graph& graph, uint32_t head, uint32_t target) {
    return edit_over_graph(graph, test_support::numbered_id(head), test_support::numbered_id(target));
}

} // namespace

TEST(edit_commit_search, budgets_decide_what_can_be_edited) {
    // Here this text means success: the search found the target, and only the read from the empty
    // store failed. The target's id follows it.
    const std::string reachable = "Unable to find commit ";
    const std::string unreachable = "This commit is not reachable from HEAD, so cannot be edited";
    struct chain_case {
        uint32_t length;      // parent steps from HEAD to the target
        int64_t between_time; // the time of the commits between them (the target's is 1000)
        bool reached;
    };
    // The target has time 1000. At 99 steps the walk passes 99 commits older than it, HEAD
    // included, and arrives; at 100 steps it passes 100 and gives up. With newer commits at 2000
    // that limit does not bite, and the depth decides: 999 steps arrive, 1000 do not.
    const chain_case cases[] = {
        {99, 10, true},      {100, 10, false},  // consecutive commits older than the target
        {150, 2000, true},   {999, 2000, true}, // newer commits give the older steps back
        {1000, 2000, false},                    // the depth budget
    };
    for (const chain_case& c : cases) {
        commit_graph graph;
        test_support::graph_builder build(graph);
        build.commit(1, {}, 1000);
        // Commit 1 is the target and commit length + 1 is HEAD, so 99 steps mean commits 2 to 100.
        // HEAD gets between_time as well and counts among the older or newer ones.
        for (uint32_t n = 2; n <= c.length + 1; ++n)
            build.commit(n, {n - 1}, c.between_time);
        const std::string message = edit_over_graph(graph, c.length + 1, 1);
        EXPECT_EQ(message, c.reached ? reachable + ostrel::to_hex(test_support::numbered_id(1)) : unreachable)
            << c.length << " steps through commits at " << c.between_time;
    }
}

TEST(edit_commit_search, missing_nodes_fail_before_the_search) {
    commit_graph graph;
    test_support::graph_builder build(graph);
    build.commit(1, {}, 1000);
    build.commit(2, {1}, 2000);
    build.node(5); // named, never loaded
    // Id 9 is not in the graph at all, while 5 has a node without commit data; both get the same
    // answer, for HEAD here and for the target below.
    EXPECT_EQ(edit_over_graph(graph, 9, 1), "Unable to find HEAD");
    EXPECT_EQ(edit_over_graph(graph, 5, 1), "Unable to find HEAD");
    EXPECT_EQ(edit_over_graph(graph, 2, 9), "Unable to find target commit");
    EXPECT_EQ(edit_over_graph(graph, 2, 5), "Unable to find target commit");
    // An unborn branch: HEAD names no commit, and neither does a zero target.
    EXPECT_EQ(edit_over_graph(graph, ostrel::object_id(), test_support::numbered_id(1)),
              "Unable to find HEAD");
    EXPECT_EQ(edit_over_graph(graph, test_support::numbered_id(2), ostrel::object_id()),
              "Unable to find target commit");
    // A commit that is no ancestor, and an older commit beside the path.
    build.commit(3, {}, 500);
    // The walk from commit 2 ends at commit 1, which has no parents, so this refusal comes from
    // running out of commits and not from a budget.
    EXPECT_EQ(edit_over_graph(graph, 2, 3), "This commit is not reachable from HEAD, so cannot be edited");
}
