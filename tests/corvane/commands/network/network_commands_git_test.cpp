// Fetch, pull and push against bare remotes in temporary folders: the push target agrees with
// where git's own push goes, and each posted record, run by the repository source, leaves the
// repository and its remote as the same git commands leave a twin.
#include "../support/git_page.h"
#include "../support/step_harness.h"
#include "corvane/commands/network/network_commands.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using commands_test::git_page;
using commands_test::json;
using commands_test::ref_histories;
using test_support::git_ok;

// A bare remote with "main" (two commits) and "old", and a clone of it working on "main".
struct clone_setup {
    // Must stay the first member, because the two paths below are built from it and members are
    // initialized in the order of declaration.
    test_support::temp_dir folder;
    std::string remote = folder / "remote.git";
    std::string work = folder / "work";

    clone_setup() {
        git_ok(folder.path(), {"init", "-q", "--bare", remote});
        // A second clone that stands for another user: it fills the remote here and later pushes
        // to it without the work clone knowing.
        const std::string seed = folder / "seed";
        git_ok(folder.path(), {"clone", "-q", remote, seed});
        test_support::write_file(seed + "/a", "one\n");
        git_ok(seed, {"add", "a"});
        git_ok(seed, {"commit", "-q", "-m", "one"});
        test_support::write_file(seed + "/a", "two\n");
        git_ok(seed, {"commit", "-q", "-am", "two"});
        // Pushes the same commit under two names, so "old" can be deleted later without taking any
        // history with it.
        git_ok(seed, {"push", "-q", "origin", "main", "main:old"});
        // Cloned after the push, so that it starts with main checked out and with origin/main and
        // origin/old as remote branches.
        git_ok(folder.path(), {"clone", "-q", remote, work});
        // Git does not copy a repository's configuration when cloning, so each clone needs its own
        // identity for later commits.
        for (const std::string& dir : {seed, work}) {
            git_ok(dir, {"config", "user.name", "Test"});
            git_ok(dir, {"config", "user.email", "test@example.com"});
        }
    }

    // A commit made in the remote's own history on "main", as another user would push it.
    void push_from_elsewhere(const std::string& file, const std::string& text) {
        const std::string seed = folder / "seed";
        // Brings the seed up to date first, so that its push below is a fast-forward that the
        // remote accepts.
        git_ok(seed, {"pull", "-q", "--ff-only"});
        test_support::write_file(seed + "/" + file, text);
        git_ok(seed, {"add", file});
        git_ok(seed, {"commit", "-q", "-m", "from elsewhere " + file});
        // Moves the remote alone; the work clone still has its old origin/main until it fetches.
        git_ok(seed, {"push", "-q", "origin", "main"});
    }

    // Commits without pushing. Together with push_from_elsewhere() this makes the two histories
    // diverge.
    void commit_here(const std::string& file, const std::string& text) {
        test_support::write_file(work + "/" + file, text);
        git_ok(work, {"add", file});
        git_ok(work, {"commit", "-q", "-m", "here " + file});
    }
};

// Runs the command on ours and the git command line on the twin; both work trees and both
// remotes must end with the same refs and histories.
void expect_twins_agree(clone_setup& ours, clone_setup& twin, const std::string& name, const value& args,
                        const std::vector<std::string>& git_arguments, bool succeeds = true) {
    // Opened here, after the caller has prepared the clone, so that the page reads the state the
    // command is meant to work on.
    git_page page(ours.work);
    const std::vector<operation_result> results = page.run_all(name, args);
    ASSERT_EQ(results.size(), 1u);
    const test_support::command_output direct = test_support::git(twin.work, git_arguments);
    // Ours and the twin must succeed or fail alike. The comparisons below run in both cases, so a
    // refused command also has to leave the same state behind as git does.
    EXPECT_EQ(results[0].success, succeeds) << results[0].message;
    EXPECT_EQ(direct.exit_code == 0, succeeds) << direct.err;
    EXPECT_EQ(ref_histories(ours.work), ref_histories(twin.work));
    EXPECT_EQ(ref_histories(ours.remote), ref_histories(twin.remote));
    // Refs say nothing about files, so this catches differences left in the index or the working
    // tree.
    EXPECT_EQ(git_ok(ours.work, {"status", "--porcelain"}), git_ok(twin.work, {"status", "--porcelain"}));
}

// One configuration and the target expected from it. An empty branch means that there is none to
// push, as with a detached HEAD.
struct target_row {
    const char* name;
    bool two_remotes;
    std::vector<std::pair<std::string, std::string>> config;
    const char* args;
    bool detached;
    const char* branch;
    const char* remote;
};

// The rows walk down git's order of precedence: the branch's pushremote, then remote.pushdefault,
// then the branch's own remote, then the only remote there is. The first row sets three keys, so
// the winner has to beat the others.
TEST(push_target, resolves_where_git_pushes) {
    const target_row rows[] = {
        {"branch pushremote",
         true,
         {{"branch.x.pushremote", "fork"}, {"remote.pushdefault", "origin"}, {"branch.x.remote", "origin"}},
         "{}",
         false,
         "x",
         "fork"},
        {"remote.pushdefault",
         true,
         {{"remote.pushdefault", "fork"}, {"branch.x.remote", "origin"}},
         "{}",
         false,
         "x",
         "fork"},
        {"the branch's remote",
         true,
         {{"branch.x.remote", "fork"}, {"branch.x.merge", "refs/heads/x"}},
         "{}",
         false,
         "x",
         "fork"},
        {"the only remote", false, {}, "{}", false, "x", "origin"},
        {"prompt",
         true,
         {{"remote.pushdefault", "fork"}},
         R"({"prompt": true, "branch": "x"})",
         false,
         "x",
         "fork"},
        {"detached HEAD", false, {}, "{}", true, "", "origin"},
    };
    for (const target_row& row : rows) {
        SCOPED_TRACE(row.name);
        clone_setup setup;
        const std::string fork = setup.folder / "fork.git";
        if (row.two_remotes) {
            // The fork is a real bare repository, so git can do its dry run against it.
            git_ok(setup.folder.path(), {"clone", "-q", "--bare", setup.remote, fork});
            git_ok(setup.work, {"remote", "add", "fork", fork});
        }
        // Made from the local main, so x has no remote of its own unless the row configures one.
        git_ok(setup.work, {"checkout", "-q", "-b", "x"});
        if (row.detached)
            git_ok(setup.work, {"checkout", "-q", "--detach"});
        for (const auto& [key, text] : row.config)
            git_ok(setup.work, {"config", key, text});
        git_page page(setup.work);
        const push_target target = resolve_push_target(page.page, json(row.args), {});
        EXPECT_EQ(target.branch, row.branch);
        EXPECT_EQ(target.remote, row.remote);

        // Git itself, pushing the current branch by the same configuration.
        const test_support::command_output git =
            test_support::git(setup.work, {"-c", "push.default=current", "push", "--dry-run", "--porcelain"});
        // With a detached HEAD git has no current branch to push and must fail, so there is no
        // output to compare the remote with.
        if (target.branch.empty()) {
            EXPECT_NE(git.exit_code, 0) << git.out;
            continue;
        }
        ASSERT_EQ(git.exit_code, 0) << git.err;
        // Git's output starts with "To" and the address, not the remote's name, so this maps the
        // line back. With one remote the fork's entry simply goes unmatched.
        const std::map<std::string, std::string> remote_of_url = {{"To " + setup.remote, "origin"},
                                                                  {"To " + fork, "fork"}};
        const std::string first_line = git.out.substr(0, git.out.find('\n'));
        ASSERT_TRUE(remote_of_url.count(first_line)) << git.out;
        EXPECT_EQ(remote_of_url.at(first_line), target.remote);
        // A line for x reads flag, tab, refs/heads/x:refs/heads/x, tab, summary. The tabs on both
        // sides keep a longer branch name from matching.
        EXPECT_NE(git.out.find("\trefs/heads/" + target.branch + ":refs/heads/" + target.branch + "\t"),
                  std::string::npos)
            << git.out;
    }
}

TEST(push_with_git, a_new_branch_gets_its_upstream_with_one_remote) {
    clone_setup ours;
    clone_setup twin;
    for (clone_setup* setup : {&ours, &twin}) {
        git_ok(setup->work, {"checkout", "-q", "-b", "topic"});
        setup->commit_here("t", "topic\n");
    }
    // The command gets no arguments while the twin spells out --set-upstream, remote and branch,
    // so agreement means that the command added all three by itself.
    expect_twins_agree(ours, twin, "push", value::make_object(),
                       {"push", "-q", "--set-upstream", "origin", "topic"});
    EXPECT_EQ(git_ok(ours.work, {"config", "branch.topic.merge"}), "refs/heads/topic\n");
    EXPECT_EQ(git_ok(ours.work, {"config", "branch.topic.remote"}), "origin\n");
}

// Amending replaces a commit that the remote already has, so a plain push would be refused. The
// lease holds because nobody has pushed since the clone was made.
TEST(push_with_git, force_with_lease_after_a_rewrite) {
    clone_setup ours;
    clone_setup twin;
    for (clone_setup* setup : {&ours, &twin})
        git_ok(setup->work, {"commit", "-q", "--amend", "-m", "two, reworded"});
    expect_twins_agree(ours, twin, "push", json(R"({"mode": "push --force-with-lease"})"),
                       {"push", "-q", "--force-with-lease", "origin", "main"});
    EXPECT_EQ(git_ok(ours.remote, {"log", "-1", "--format=%s", "main"}), "two, reworded\n");
}

TEST(fetch_with_git, every_mode_after_a_remote_branch_is_deleted_and_a_tag_added) {
    struct mode_row {
        const char* mode;
        std::vector<std::string> git;
    };
    const mode_row modes[] = {
        {"fetch", {"fetch", "-q", "origin"}},
        {"fetch --tags", {"fetch", "-q", "--tags", "origin"}},
        {"fetch --prune", {"fetch", "-q", "--prune", "origin"}},
        {"fetch --all", {"fetch", "-q", "--all"}},
        {"fetch --all --tags", {"fetch", "-q", "--all", "--tags"}},
        {"fetch --all --prune", {"fetch", "-q", "--all", "--prune"}},
    };
    for (const mode_row& row : modes) {
        const std::string mode = row.mode;
        SCOPED_TRACE(mode);
        clone_setup ours;
        clone_setup twin;
        for (clone_setup* setup : {&ours, &twin}) {
            // Deleted in the remote, so the work clone keeps a stale origin/old until a fetch
            // prunes it.
            git_ok(setup->remote, {"branch", "-D", "old"});
            // Placed on the first commit, which both clones already have, and not on the one about
            // to be pushed.
            git_ok(setup->remote, {"tag", "v1", "main~1"});
            setup->push_from_elsewhere("b", "b\n");
        }
        expect_twins_agree(ours, twin, "fetch", json(R"({"remote": "origin", "mode": ")" + mode + "\"}"),
                           row.git);
        // Checks the result directly as well as against the twin: "fetch --all --prune" must
        // remove origin/old, while "fetch --tags" must leave it.
        const bool pruned = mode.find("--prune") != std::string::npos;
        EXPECT_EQ(git_ok(ours.work, {"branch", "-r", "--list", "origin/old"}).empty(), pruned);
    }
}

TEST(pull_with_git, fast_forward_only_and_its_refusal_on_diverged_history) {
    {
        clone_setup ours;
        clone_setup twin;
        for (clone_setup* setup : {&ours, &twin})
            setup->push_from_elsewhere("b", "b\n");
        // With no mode given, pull has to behave as git does with --ff-only.
        expect_twins_agree(ours, twin, "pull", value::make_object(), {"pull", "-q", "--ff-only"});
        EXPECT_EQ(git_ok(ours.work, {"log", "-1", "--format=%s"}), "from elsewhere b\n");
    }
    clone_setup ours;
    clone_setup twin;
    // One commit on each side of "two" makes a fast-forward impossible. They touch different
    // files, so the refusal comes from the histories and not from a conflict.
    for (clone_setup* setup : {&ours, &twin}) {
        setup->push_from_elsewhere("b", "b\n");
        setup->commit_here("c", "c\n");
    }
    expect_twins_agree(ours, twin, "pull", value::make_object(), {"pull", "-q", "--ff-only"}, false);
    // The local commit is still the tip, so the refused pull moved nothing.
    EXPECT_EQ(git_ok(ours.work, {"log", "-1", "--format=%s"}), "here c\n");
}

TEST(pull_with_git, rebase_puts_local_work_on_top) {
    clone_setup ours;
    clone_setup twin;
    for (clone_setup* setup : {&ours, &twin}) {
        setup->push_from_elsewhere("b", "b\n");
        setup->commit_here("c", "c\n");
    }
    expect_twins_agree(ours, twin, "pull", json(R"({"mode": "pull --rebase"})"), {"pull", "-q", "--rebase"});
    // The log is newest first: the local commit now sits on the fetched one, and there is no merge
    // commit in between.
    EXPECT_EQ(git_ok(ours.work, {"log", "--format=%s"}), "here c\nfrom elsewhere b\ntwo\none\n");
}

TEST(push_steps_with_git, prompt_asks_branch_remote_and_mode_with_set_upstream_for_another_remote) {
    clone_setup setup;
    const std::string fork = setup.folder / "fork.git";
    git_ok(setup.folder.path(), {"clone", "-q", "--bare", setup.remote, fork});
    // Adding the remote fetches nothing, and main keeps origin as its configured remote, which the
    // steps below offer first.
    git_ok(setup.work, {"remote", "add", "fork", fork});
    git_page f(setup.work);
    // The row of the fork is worked out below on the assumption that there are exactly two
    // remotes.
    ASSERT_EQ(f.page.remotes.size(), 2u);
    const auto rows_of = [](const input_items& shown) {
        std::vector<std::string> rows;
        for (const input_item& item : shown.items)
            rows.push_back(item.text);
        return rows;
    };
    const std::vector<std::string> plain = {"push", "push --force", "push --force-with-lease",
                                            "push --no-verify"};
    // The extra option goes last, which makes it row 4 when it is chosen below.
    std::vector<std::string> with_upstream = plain;
    with_upstream.push_back("push --set-upstream");

    commands_test::step_harness palette = commands_test::harness_for(f);
    palette.choose("push", json(R"({"prompt": true})"));
    // HEAD's branch and its configured remote are entered for the user; the mode is asked, and
    // pushing to main's own remote offers no "push --set-upstream".
    EXPECT_EQ(palette.trail(), (std::vector<std::string>{"main", "origin"}));
    EXPECT_EQ(palette.shown().caption, "Push Options");
    EXPECT_EQ(rows_of(palette.shown()), plain);
    // Back at the remote: it is selected and waits in the input; another remote offers it.
    palette.step_back();
    ASSERT_EQ(palette.shown().caption, "Remote");
    EXPECT_EQ(palette.input_text(), "origin");
    EXPECT_EQ(palette.shown().items.at(static_cast<size_t>(palette.shown().selected)).text, "origin");
    // Looks up where the fork stands, so the test does not depend on the order in which the page
    // lists its remotes.
    const int32_t fork_row = f.page.remotes.front() == "fork" ? 0 : 1;
    ASSERT_TRUE(palette.choose_row(fork_row));
    EXPECT_EQ(rows_of(palette.shown()), with_upstream);
    ASSERT_TRUE(palette.choose_row(4));
    ASSERT_TRUE(palette.ran());
    // The option becomes a plain push with the upstream flag set, not a push mode of its own.
    EXPECT_EQ(f.command_of(), git_command::push(push_mode::plain, "fork", "main", true));
    for (const operation_result& result : f.run_posted())
        EXPECT_TRUE(result.success) << result.message;
    // Running the record for real moves main's upstream from origin to the fork.
    EXPECT_EQ(git_ok(setup.work, {"config", "branch.main.remote"}), "fork\n");
}

} // namespace
