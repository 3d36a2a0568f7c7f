// The status line's texts: activities of running commands, summaries of real git failures, and the
// branch against its upstream.
#include "corvane/page_render/toolbar/command_status_texts.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/operations/support/git_command_of_kind.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using test_support::git;
using test_support::git_ok;

// The git program PATH finds first.
std::string git_program() {
    // An unset PATH is treated as /usr/bin alone.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin";
    // The test is <= so that an empty PATH, or an empty last entry, still gets its turn. For
    // "a:b", of size 3, begin takes the values 0 and 2, and then 4 ends the loop.
    for (size_t begin = 0; begin <= path.size();) {
        // find gives npos after the last colon. Clamped to the size, it ends the last entry at the
        // end of the string; unclamped, npos + 1 would wrap to 0 and the search would start over
        // for ever.
        const size_t end = std::min(path.find(':', begin), path.size());
        const std::string candidate = path.substr(begin, end - begin) + "/git";
        if (std::filesystem::exists(candidate))
            return candidate;
        begin = end + 1;
    }
    // This fallback is returned without looking whether it exists.
    return "/usr/bin/git";
}

TEST(command_status_texts, activity_of_each_kind_of_running_command) {
    // Forty hex digits in mixed case: a full id may use either case and is shortened to its first
    // eight digits.
    const std::string full_id = "0123456789abcdef0123456789ABCDEF01234567";
    struct row {
        git_command command;
        const char* text;
    };
    // The checkout rows fix when a target counts as an id: 39 hex digits, or 40 characters ending
    // in "g", are shown whole like a branch name. The fetch rows show that an empty remote drops
    // the "from" part and that fetching all tags ignores the remote it was given. A kind without a
    // text of its own, such as reset, falls back to "Running command".
    const row rows[] = {
        {git_command::commit(commit_mode::plain, "m", false), "Running git commit"},
        {{checkout_payload{full_id}}, "Checking out 01234567"},
        {{checkout_payload{"0123456789abcdef0123456789abcdef0123456"}},
         "Checking out 0123456789abcdef0123456789abcdef0123456"},
        {{checkout_payload{"0123456789abcdef0123456789abcdef0123456g"}},
         "Checking out 0123456789abcdef0123456789abcdef0123456g"},
        {{checkout_payload{"main"}}, "Checking out main"},
        {{remote_branch_payload{}}, "Deleting branch on remote"},
        {{merge_payload{}}, "Merging"},
        {{rebase_payload{}}, "Rebasing"},
        {git_command::fetch(fetch_mode::pull_ff_only, "origin"), "Pulling from origin"},
        {git_command::fetch(fetch_mode::pull, ""), "Pulling"},
        {git_command::fetch(fetch_mode::pull_rebase_autostash, ""), "Pulling"},
        {git_command::fetch(fetch_mode::fetch, "up"), "Fetching from up"},
        {git_command::fetch(fetch_mode::fetch_prune, ""), "Fetching"},
        {git_command::fetch(fetch_mode::fetch_all_tags, "ignored"), "Fetching from all remotes"},
        {git_command::push(push_mode::plain, "", "", false), "Pushing"},
        {git_command::push(push_mode::plain, "R", "B", false), "Pushing B to R"},
        {git_command::push(push_mode::plain, "R", "", false), "Pushing to R"},
        {{stash_payload{}}, "Running git stash"},
        {{pop_stash_payload{}}, "Running git stash pop"},
        {{reset_payload{}}, "Running command"},
    };
    for (const row& r : rows)
        EXPECT_EQ(command_activity_text(r.command), r.text) << r.text;
}

TEST(command_status_texts, commit_counts) {
    // Zero takes the plural; one alone takes the singular.
    EXPECT_EQ(format_commit_count(0), "0 commits");
    EXPECT_EQ(format_commit_count(1), "1 commit");
    EXPECT_EQ(format_commit_count(12), "12 commits");
}

// A clone "work" of a bare remote with one commit on main, in git's isolated environment.
class failure_summary_test : public ::testing::Test {
protected:
    // The bare remote must exist before it is cloned, and the base commit must be pushed before
    // another clone can build on it. Setting pull.rebase to false makes a plain pull of diverged
    // branches try a merge, which the conflict test needs; without it newer git versions refuse
    // and ask for a choice.
    void SetUp() override {
        git_ok(dir.path(), {"init", "-q", "--bare", "-b", "main", "remote.git"});
        git_ok(dir.path(), {"clone", "-q", "remote.git", "work"});
        git_ok(work(), {"config", "pull.rebase", "false"});
        commit_file(work(), "f", "base\n", "base");
        git_ok(work(), {"push", "-q", "origin", "main"});
    }
    std::string work() const { return dir / "work"; }
    void commit_file(const std::string& repo, const std::string& name, const std::string& text,
                     const std::string& message) {
        test_support::write_file(repo + "/" + name, text);
        git_ok(repo, {"add", name});
        git_ok(repo, {"commit", "-q", "-m", message});
    }
    // Another clone puts a conflicting commit on the remote's main.
    void diverge_remote() {
        // The other clone is taken while the remote still ends at "base", so "theirs" and "ours"
        // both have that commit as parent. Both replace the single line of f, hence a merge
        // conflicts. The working clone has not fetched "theirs" yet, so the pull under test does
        // it and reports it.
        git_ok(dir.path(), {"clone", "-q", "remote.git", "other"});
        commit_file(dir / "other", "f", "theirs\n", "theirs");
        git_ok(dir / "other", {"push", "-q", "origin", "main"});
        commit_file(work(), "f", "ours\n", "ours");
    }
    // The command's record after git failed with this output (standard error first: git reports
    // the fetch there before the merge writes to standard output).
    static command_record failed(git_command command, const test_support::command_output& run) {
        // A command that unexpectedly succeeded is reported with its output, and the record is
        // still built, as this function has to return one.
        EXPECT_NE(run.exit_code, 0) << run.out << run.err;
        command_record entry;
        entry.command = std::move(command);
        entry.output = run.err + run.out;
        entry.status = command_status::failed;
        return entry;
    }

    test_support::temp_dir dir;
};

TEST_F(failure_summary_test, a_pull_that_cannot_fast_forward_needs_no_summary) {
    diverge_remote();
    const command_record entry =
        failed(git_command::fetch(fetch_mode::pull_ff_only, ""), git(work(), {"pull", "--ff-only"}));
    // Checks git's own wording first: should it ever change, the test stops here and points at the
    // output instead of at the summary.
    ASSERT_NE(entry.output.find("Not possible to fast-forward, aborting"), std::string::npos) << entry.output;
    EXPECT_EQ(command_failure_summary(entry), "");
    // The same output from a plain pull is not the expected refusal.
    command_record plain = entry;
    // Only the command differs from the record above, so the fetch mode alone decides whether the
    // refusal is kept quiet.
    plain.command = git_command::fetch(fetch_mode::pull, "");
    EXPECT_NE(command_failure_summary(plain), "");
}

TEST_F(failure_summary_test, a_pull_without_tracking_information_says_nothing_was_merged) {
    // A branch made from a local one has no upstream by default, so a pull without arguments has
    // nothing to merge.
    git_ok(work(), {"checkout", "-q", "-b", "loose"});
    const command_record entry = failed(git_command::fetch(fetch_mode::pull, ""), git(work(), {"pull"}));
    EXPECT_EQ(command_failure_summary(entry),
              "There is no tracking information for the current branch, so nothing was merged");
}

TEST_F(failure_summary_test, a_pull_with_conflicts_skips_the_fetch_report) {
    diverge_remote();
    const command_record entry = failed(git_command::fetch(fetch_mode::pull, ""), git(work(), {"pull"}));
    const size_t from = entry.output.find("From ");
    const size_t merge = entry.output.find("Auto-merging f");
    ASSERT_NE(from, std::string::npos) << entry.output;
    ASSERT_NE(merge, std::string::npos) << entry.output;
    // These checks prove that there is something to skip: the fetch report has to come before the
    // merge's first line, with its indented ref lines in between.
    ASSERT_LT(from, merge);
    ASSERT_NE(entry.output.find("\n "), std::string::npos) << "indented ref lines after From";
    // The pull keeps everything from the first merge line on, the conflict lines included, whereas
    // a merge command that conflicts is reduced to one sentence in a test below.
    EXPECT_EQ(command_failure_summary(entry), entry.output.substr(merge));
}

// The outputs are written by hand here, because a local fetch would not reliably print the
// transfer lines.
TEST_F(failure_summary_test, transfer_chatter_before_from_is_skipped_and_all_chatter_gives_the_whole_output) {
    command_record entry;
    entry.command = git_command::fetch(fetch_mode::fetch, "origin");
    entry.status = command_status::failed;
    // The three transfer lines go first, then "From" with the indented lines after it, whatever
    // their indentation. The summary begins at "error: bad" and keeps all that follows, including
    // the final newline.
    entry.output = "remote: Counting objects: 3\nReceiving objects: 100%\nResolving deltas: 100%\n"
                   "From /x\n   a..b  main -> origin/main\n    more\nerror: bad\nlast line\n";
    EXPECT_EQ(command_failure_summary(entry), "error: bad\nlast line\n");
    // Here each line counts as chatter and skipping them would leave nothing, so the output is
    // given back uncut rather than as an empty summary.
    entry.output = "remote: x\nFrom /x\n ! [rejected] main -> other\n";
    EXPECT_EQ(command_failure_summary(entry), entry.output);
}

TEST_F(failure_summary_test, a_merge_conflict_gives_its_one_sentence) {
    git_ok(work(), {"checkout", "-q", "-b", "side"});
    // Both branches change the same line of f after "base", which makes the merge below conflict.
    commit_file(work(), "f", "side\n", "side");
    git_ok(work(), {"checkout", "-q", "main"});
    commit_file(work(), "f", "main\n", "main");
    const command_record entry = failed({merge_payload{}}, git(work(), {"merge", "side"}));
    EXPECT_EQ(command_failure_summary(entry),
              "Automatic merge failed; fix conflicts and then commit the result");
}

TEST_F(failure_summary_test, a_stash_option_git_does_not_know_asks_for_a_newer_git) {
    const command_record entry =
        failed({stash_payload{}}, git(work(), {"stash", "push", "--no-such-option"}));
    EXPECT_EQ(command_failure_summary(entry), "Unsupported flag: update Git to use this feature");
    command_record other = entry;
    // The same output under another kind comes back whole: the advice to update belongs to the
    // stash command, not to the wording alone.
    other.command = {pop_stash_payload{}};
    EXPECT_EQ(command_failure_summary(other), entry.output);
}

TEST_F(failure_summary_test, a_missing_git_flow_is_explained_except_for_publish) {
    // git with a PATH that holds git alone, whether or not the extension is installed.
    const std::string bin = dir / "git-only";
    std::filesystem::create_directories(bin);
    // The link's target is looked up in the normal PATH; the narrowed PATH applies only to the run
    // below.
    std::filesystem::create_symlink(git_program(), bin + "/git");
    const test_support::command_output run =
        test_support::git_with_environment(work(), {"flow", "init"}, {"PATH=" + bin});
    // The last kind is given by its number and has to get git's own output back.
    const struct {
        git_command_kind kind;
        bool explained;
    } rows[] = {
        {git_command_kind::gitflow_start, true},
        {git_command_kind::gitflow_finish, true},
        {git_command_kind::gitflow_rebase, true},
        {static_cast<git_command_kind>(59), false},
    };
    for (const auto& r : rows) {
        // One run serves all rows, so the kind is the only thing that varies.
        const command_record entry = failed(default_git_command(r.kind), run);
        EXPECT_EQ(
            command_failure_summary(entry),
            r.explained
                ? "Git Flow is not installed.\nInstall it manually, or switch to the bundled version of "
                  "git via the preferences menu."
                : entry.output)
            << static_cast<int>(r.kind);
    }
}

TEST(command_failure_summary, without_output_the_result_message_stands) {
    command_record entry;
    entry.command = git_command::fetch(fetch_mode::pull_ff_only, "");
    // With an empty output there is nothing to summarize or to recognize as a refusal, so the
    // error text is returned as it is, even for a fast-forward pull.
    entry.error = "git could not be started";
    EXPECT_EQ(command_failure_summary(entry), "git could not be started");
}

TEST(branch_status, label_and_tool_tip_by_head_and_upstream) {
    struct row {
        bool on_branch;
        uint8_t head_byte;
        branch_upstream_counts upstream;
        const char* label;
        const char* tool_tip;
    };
    // The counts are ahead, then behind: {1, 0} is one ahead, and both above zero means diverged.
    // A head byte of 0 makes the zero id: on a branch the name still shows, but a detached head
    // then has no label at all, even with an upstream set. The byte 0xab gives "abababab", the
    // first four bytes of the id in hex.
    const row rows[] = {
        {true, 0, {}, "main", ""},
        {true, 1, {"origin/main", 0, 0}, "main", "main is tracking origin/main"},
        {true,
         1,
         {"origin/main", 1, 0},
         "main (1 ahead)",
         "main is 1 commit ahead of origin/main\nYou can use Push to publish the changes"},
        {true,
         1,
         {"origin/main", 0, 4},
         "main (4 behind)",
         "main is 4 commits behind origin/main\nYou can use Pull to merge the changes"},
        {true,
         1,
         {"origin/main", 2, 3},
         "main - diverged",
         "Independent commits have been made to main (2 commits) and origin/main (3 commits).\nA merge or "
         "rebase can be used combine these commits."},
        {false, 0xab, {}, "Detached HEAD - abababab", ""},
        {false, 0, {"origin/main", 1, 1}, "", ""},
    };
    for (const row& r : rows) {
        // A new page for each row, so that no row inherits the head or upstream of the one before.
        browse_page page;
        page.head_ref.symbolic = r.on_branch;
        page.head_ref.target = r.on_branch ? "refs/heads/main" : "";
        page.head.bytes.fill(r.head_byte);
        page.upstream_status = r.upstream;
        // The page serves as both arguments, being the source of each part of the state that is
        // read.
        const branch_status_text text = describe_branch_status(page, page);
        EXPECT_EQ(text.label, r.label) << r.label;
        EXPECT_EQ(text.tool_tip, r.tool_tip) << r.label;
    }
}

} // namespace
