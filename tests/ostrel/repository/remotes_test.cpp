// Remote names and upstreams from the configuration, and the HEAD and stash reflogs, compared
// with what git lists for the same repository.
#include "ostrel/repository/remotes.h"

#include "ostrel/io/posix_file_system.h"
#include "ostrel/repository/repository.h"
#include "support/git_fixture.h"
#include "support/text_lines.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ostrel;
using namespace test_support;

namespace {

// Runs the text under sh with "set -e", so the first simple command that fails normally ends the
// script and its exit code fails the expectation with the script and stderr in the message. The
// shell function makes every repository the script creates start on main; "command" keeps it from
// calling itself. Only stdout is returned, for comparing with the engine.
std::string remotes_script(const std::string& dir, const std::string& text) {
    const std::string prelude = "set -e\ngit() { command git -c init.defaultBranch=main \"$@\"; }\n";
    const command_output out = run_command({"sh", "-c", prelude + text}, dir, "", git_environment());
    EXPECT_EQ(out.exit_code, 0) << text << "\n" << out.err;
    return out.out;
}

// The repository's configuration and local branches, as the git-directory and configuration
// passes of a reload leave them.
std::unique_ptr<repository> open_remotes_engine(posix_file_system& fs, const std::string& work_tree,
                                                std::vector<config_file> files = {}) {
    // The file list is moved into the repository here, so the load below has to read it back from
    // the repository's own configuration.
    auto repo =
        std::make_unique<repository>(&fs, work_tree + "/.git", work_tree, false, std::move(files), true);
    // Loading comes after construction because the constructor works out the common directory,
    // which the load needs.
    auto loaded = config::load(fs, repo->configuration.files, repo->paths.common_dir);
    // A failed load leaves the merged configuration null, which the rebuild functions would then
    // be handed.
    repo->configuration.merged = loaded.ok() ? loaded.release_value() : nullptr;
    // Only the names are filled in: each branch gets a default object id, so tests using this
    // engine cannot rely on branch ids.
    for (const std::string& name :
         split_lines(git_ok(work_tree, {"for-each-ref", "--format=%(refname:short)", "refs/heads"})))
        repo->refs.local_branches.push_back({repo->names.refs.intern(name)->text(), object_id{}});
    return repo;
}

} // namespace

TEST(remotes, remote_names_are_those_git_lists) {
    git_repository git_repo;
    const std::string dir = git_repo.path();
    // The names cover the awkward cases. "team.eu" has a dot inside the name, "pushonly" has no
    // url, and "Origin" has nothing but a tagopt yet counts as a remote apart from "origin",
    // because the quoted part of a section is case-sensitive.
    remotes_script(dir, "git remote add origin https://example.com/a.git\n"
                        "git remote add upstream https://example.com/b.git\n"
                        "git remote add team.eu https://example.com/c.git\n"
                        "git config remote.pushonly.pushurl https://example.com/d.git\n"
                        "git config remote.Origin.tagopt --no-tags\n"
                        // A section without a remote name names no remote.
                        "printf '[remote]\\n\\turl = nowhere\\n' >> .git/config\n");
    // Remotes of every configuration level count.
    const std::string global = git_repo.folder() / "global-config";
    // This file lies outside the repository, so each side must be told of it: the engine through
    // its file list, git through GIT_CONFIG_GLOBAL.
    write_file(global, "[remote \"from.global\"]\n\turl = https://example.com/e.git\n");

    posix_file_system fs;
    auto repo = open_remotes_engine(fs, dir, {{global, config_level::global}});
    // A leftover entry shows that the rebuild replaces the list instead of adding to it.
    repo->refs.remotes = {"stale"};
    rebuild_remotes(repo->configuration.merged.get(), repo->refs.remotes);
    EXPECT_EQ(repo->refs.remotes,
              split_lines(remotes_script(dir, "GIT_CONFIG_GLOBAL='" + global + "' git remote\n")));
    // The literal list also fixes the order, which is by byte value: the capital in "Origin" sorts
    // before the "f" of "from.global".
    EXPECT_EQ(repo->refs.remotes, (std::vector<std::string>{"Origin", "from.global", "origin", "pushonly",
                                                            "team.eu", "upstream"}));

    // Without a configuration the six names found above must go, not linger.
    repo->configuration.merged = nullptr;
    rebuild_remotes(repo->configuration.merged.get(), repo->refs.remotes);
    EXPECT_TRUE(repo->refs.remotes.empty());
}

TEST(remotes, upstreams_follow_the_branch_settings) {
    git_repository git_repo;
    const std::string dir = git_repo.path();
    // An upstream needs both a remote and a merge setting, so "no-merge", with a remote alone,
    // must drop out. The tracking ref need not exist: only origin/main is created, yet
    // "other-name" still gets origin/trunk.
    remotes_script(
        dir,
        "git commit -q --allow-empty -m one\n"
        "git remote add origin https://example.com/a.git\n"
        "git remote add team.eu https://example.com/b.git\n"
        "for b in feature/x local-only no-merge other-name tracking-tag; do git branch $b; done\n"
        "git update-ref refs/remotes/origin/main HEAD\n"
        "git config branch.main.remote origin\ngit config branch.main.merge refs/heads/main\n"
        "git config branch.feature/x.remote team.eu\ngit config branch.feature/x.merge refs/heads/feature/x\n"
        "git config branch.other-name.remote origin\ngit config branch.other-name.merge refs/heads/trunk\n"
        "git config branch.no-merge.remote origin\n"
        "git config branch.local-only.remote .\ngit config branch.local-only.merge refs/heads/main\n"
        "git config branch.tracking-tag.remote origin\ngit config branch.tracking-tag.merge v1\n");
    posix_file_system fs;
    auto repo = open_remotes_engine(fs, dir);
    repo->refs.upstreams = {{"stale", "x/y"}};
    rebuild_upstreams(repo->configuration.merged.get(), repo->refs);

    std::vector<std::string> engine;
    // Branch and upstream are joined by one space to match the for-each-ref format used below; a
    // ref name cannot contain a space, so the pair stays unambiguous.
    for (const branch_upstream& u : repo->refs.upstreams)
        engine.push_back(u.branch + " " + u.upstream);
    // The upstream is the remote, a slash and the merge value without "refs/heads/": team.eu with
    // refs/heads/feature/x gives team.eu/feature/x. A value without that prefix, like v1, is kept
    // whole, and the remote "." gives ./main. Entries come in branch name order.
    EXPECT_EQ(engine, (std::vector<std::string>{"feature/x team.eu/feature/x", "local-only ./main",
                                                "main origin/main", "other-name origin/trunk",
                                                "tracking-tag origin/v1"}));
    // Where git names the upstream through a remote's fetch refspec it agrees.
    for (const char* branch : {"main", "feature/x", "other-name"}) {
        const std::string upstream =
            git_ok(dir, {"for-each-ref", "--format=%(refname:short) %(upstream:short)",
                         std::string("refs/heads/") + branch});
        // The last character dropped is the line end git prints after the pair.
        EXPECT_NE(std::find(engine.begin(), engine.end(), upstream.substr(0, upstream.size() - 1)),
                  engine.end())
            << upstream;
    }
}

TEST(remotes, reflogs_of_head_and_stash_in_file_order) {
    git_repository git_repo;
    const std::string dir = git_repo.path();
    // Each round writes a new number because git stash records nothing when no file has changed;
    // stashing puts f back to 0 for the next round.
    remotes_script(dir, "echo 0 > f\ngit add f\ngit commit -q -m one\n"
                        "for n in 1 2 3; do echo $n > f; git stash -q; done\n"
                        "git worktree add -q ../linked\n"
                        "cd ../linked && git commit -q --allow-empty -m linked\n");
    posix_file_system fs;
    auto repo = open_remotes_engine(fs, dir);
    read_reflog(*repo->fs, repo->paths, repo->names.directories, "logs/refs/stash", repo->refs.stash_reflog);
    std::vector<std::string> stashes = split_lines(git_ok(dir, {"stash", "list", "--format=%H"}));
    ASSERT_EQ(stashes.size(), 3u);
    // Both sizes are asserted, not just expected, because the loop below indexes both lists.
    ASSERT_EQ(repo->refs.stash_reflog.size(), 3u);
    // The file grows at its end while git lists the newest first, so entry 0 pairs with stashes[2]
    // and entry 2 with stashes[0].
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(to_hex(repo->refs.stash_reflog[i].new_id), stashes[2 - i]) << "oldest first";
    EXPECT_EQ(repo->refs.stash_reflog[0].name->text(), substring("Test Committer"));

    read_reflog(*repo->fs, repo->paths, repo->names.directories, "logs/HEAD", repo->refs.head_reflog);
    const std::vector<std::string> moves = split_lines(git_ok(dir, {"reflog", "--format=%H"}));
    // The expected count comes from git because stashing resets the tree and can add HEAD entries
    // beyond the one commit in this worktree.
    ASSERT_EQ(repo->refs.head_reflog.size(), moves.size());
    EXPECT_EQ(to_hex(repo->refs.head_reflog.back().new_id), moves.front());

    // A linked worktree has its own HEAD reflog and shares the stash of the common directory.
    const std::string linked_git_dir = dir + "/.git/worktrees/linked";
    // The git directory passed here is the one below worktrees, so HEAD's log and the stash log
    // have to be found in different places.
    repository linked(&fs, linked_git_dir, git_repo.folder() / "linked", false, {}, true);
    ASSERT_EQ(linked.paths.common_dir, dir + "/.git");
    read_reflog(*linked.fs, linked.paths, linked.names.directories, "logs/HEAD", linked.refs.head_reflog);
    read_reflog(*linked.fs, linked.paths, linked.names.directories, "logs/refs/stash",
                linked.refs.stash_reflog);
    EXPECT_EQ(linked.refs.head_reflog.size(),
              split_lines(git_ok(git_repo.folder() / "linked", {"reflog", "--format=%H"})).size());
    EXPECT_EQ(linked.refs.stash_reflog.size(), 3u);

    // A missing file and a malformed line both give an empty list.
    read_reflog(*repo->fs, repo->paths, repo->names.directories, "logs/refs/heads/none",
                repo->refs.stash_reflog);
    // The list held three entries before the call, so being empty proves that a missing file
    // clears the earlier result.
    EXPECT_TRUE(repo->refs.stash_reflog.empty());
    // The three valid lines stay ahead of the bad one, so this shows that a single malformed line
    // discards the whole list, not just itself.
    write_file(dir + "/.git/logs/refs/stash",
               read_file(dir + "/.git/logs/refs/stash") + "not a reflog line\n");
    read_reflog(*repo->fs, repo->paths, repo->names.directories, "logs/refs/stash", repo->refs.stash_reflog);
    EXPECT_TRUE(repo->refs.stash_reflog.empty());
}
