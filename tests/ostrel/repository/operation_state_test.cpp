// HEAD and the state of a merge, cherry-pick, revert or rebase, read from repositories that git
// left in each state and from state files written by hand, and compared with git's own answers.
#include "ostrel/repository/operation_state.h"

#include "ostrel/io/posix_file_system.h"
#include "ostrel/repository/repository.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

using namespace ostrel;
using namespace test_support;

namespace {

// The hex of an id with no bit set. It stands for "does not resolve" on both sides of the
// comparisons: git_id returns it when git finds nothing, and the engine's ids are expected to read
// as it when unset.
const std::string zero_hex(40, '0');

// Runs a shell script with git's isolated environment in dir; git there is called with the
// default branch and file protocol settings of the fixture.
std::string script(const std::string& dir, const std::string& text) {
    // set -e ends the script at the first failing command, so a broken setup shows in the exit
    // code; steps that are meant to fail need their own "|| true". Inside the function, "command
    // git" reaches the real program, where a plain "git" would call the function again without
    // end.
    const std::string prelude = "set -e\ngit() { command git -c init.defaultBranch=main \"$@\"; }\n";
    const command_output out = run_command({"sh", "-c", prelude + text}, dir, "", git_environment());
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a string. A failed script is reported and the test goes on.
    EXPECT_EQ(out.exit_code, 0) << text << "\n" << out.err;
    return out.out;
}

// What git says a ref resolves to, or forty zeros when it does not resolve.
std::string git_id(const std::string& dir, const std::string& name) {
    // With -q and --verify a name that does not resolve gives a failing exit code instead of an
    // echo of the name, so the exit code alone decides.
    const command_output out = git(dir, {"rev-parse", "-q", "--verify", name});
    if (out.exit_code != 0)
        return zero_hex;
    // Cuts the newline that rev-parse prints after the forty digits.
    return out.out.substr(0, 40);
}

// Builds the repository object directly on the work tree's .git folder with an empty list of
// config files; the tests then call the readers themselves. It is handed a raw pointer to fs, so
// callers declare fs first and it outlives the repository.
std::unique_ptr<repository> open_engine(posix_file_system& fs, const std::string& work_tree) {
    return std::make_unique<repository>(&fs, work_tree + "/.git", work_tree, false,
                                        std::vector<config_file>{}, true);
}

// The packed refs and their stat, as a git-directory pass leaves them.
void load_packed_refs(repository& repo) {
    // Both are cleared before the read, so a repository without a packed-refs file ends with no
    // packed refs and an empty stat instead of the values of an earlier load.
    repo.cache.packed = packed_refs{};
    repo.stamps.packed_refs = file_stat{};
    const std::string path = repo.paths.common_dir + "/packed-refs";
    auto read = repo.fs->read_file(path, true, read_mode::sequential, size_limit::none);
    // A read can fail, or succeed with a null value; either way there is nothing to parse, and the
    // cleared values stay.
    if (!read.ok() || !read.value())
        return;
    repo.cache.packed = parse_packed_refs(read.value()->bytes(), repo.names.refs);
    repo.fs->stat(path.data(), path.size(), repo.stamps.packed_refs);
}

// Writes the list as one string, in order, so a single comparison checks paths, order and stats.
// Each entry ends in a space, as the expected strings do: HEAD followed by a missing branch gives
// "HEAD(stat) refs/heads/main(none) ". A size of zero counts as no stat, so an empty file would
// also show as "(none)".
std::string describe_files(const std::vector<tracked_file>& files) {
    std::string out;
    for (const tracked_file& file : files)
        out += file.path + (file.stat.size ? "(stat) " : "(none) ");
    return out;
}

} // namespace

// Puts one repository into each state in turn, resolves HEAD with the engine, and checks the
// result against the case's fixed values and, where the two should agree, against git itself.
TEST(operation_state, head_follows_git_in_every_head_state) {
    git_repository git_repo;
    const std::string dir = git_repo.path();
    script(dir, "git commit -q --allow-empty -m one\n"
                "git update-ref refs/remotes/origin/loose HEAD\n");
    const std::string commit = git_id(dir, "HEAD");

    // resolves says whether the engine ends at the commit or at zeros, and git_agrees whether git
    // must give the same id. target is the ref HEAD names, empty when detached. files is the
    // expected describe_files string, where a file that was looked for and not found is listed
    // too.
    struct head_case {
        const char* name;
        std::string setup;
        bool resolves;
        bool git_agrees;
        bool symbolic;
        std::string target;
        std::string files;
    };
    // The file lists show how far the lookup went. Packing removes the loose branch file, so that
    // case tries the branch, misses, and goes on to packed-refs. The unborn case has no
    // packed-refs file, and its list ends at the missing branch. A detached HEAD holds the id
    // itself, so nothing else is read.
    const head_case cases[] = {
        {"loose branch", "", true, true, true, "refs/heads/main", "HEAD(stat) refs/heads/main(stat) "},
        {"packed-only branch", "git pack-refs --all\n", true, true, true, "refs/heads/main",
         "HEAD(stat) refs/heads/main(none) packed-refs(stat) "},
        {"unborn branch", "git checkout -q --orphan fresh\n", false, true, true, "refs/heads/fresh",
         "HEAD(stat) refs/heads/fresh(none) "},
        {"detached", "git checkout -q --detach main\n", true, true, false, "", "HEAD(stat) "},
        // Git trims trailing whitespace, the CR of a CR LF included, and finds main.
        {"CR LF", "printf 'ref: refs/heads/main\\r\\n' > .git/HEAD\n", true, true, true, "refs/heads/main",
         "HEAD(stat) refs/heads/main(stat) "},
        {"loose remote-tracking", "git symbolic-ref HEAD refs/remotes/origin/loose\n", true, true, true,
         "refs/remotes/origin/loose", "HEAD(stat) refs/remotes/origin/loose(stat) "},
        // Git falls back to packed-refs here; the engine reads only local branches from there.
        {"packed remote-tracking", "git pack-refs --all\ngit symbolic-ref HEAD refs/remotes/origin/loose\n",
         false, false, true, "refs/remotes/origin/loose", "HEAD(stat) refs/remotes/origin/loose(none) "},
    };
    for (const head_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the case before left behind. Checkout of main can fail, for instance when
        // the branch is gone, and then HEAD is written by hand; the "||" also keeps set -e from
        // ending the script. The old packed-refs goes before the case's own setup runs, so only a
        // case that packs has one.
        script(dir, "git checkout -q -f main 2>/dev/null || printf 'ref: refs/heads/main\\n' > .git/HEAD\n"
                    "git update-ref refs/heads/main " +
                        commit +
                        "\n"
                        "git update-ref refs/remotes/origin/loose " +
                        commit +
                        "\n"
                        "rm -f .git/packed-refs\n" +
                        c.setup);
        posix_file_system fs;
        auto repo = open_engine(fs, dir);
        // resolve_head is handed the parsed packed refs and their stat, so they must be loaded
        // after the setup script and before the call.
        load_packed_refs(*repo);
        // An entry left from an earlier pass. It must be gone from the list compared below, which
        // shows that resolve_head starts the list afresh and does not append to it.
        repo->stamps.head_files.push_back({"stale", file_stat{}});
        resolve_head(*repo->fs, repo->paths, repo->cache.packed, repo->stamps.packed_refs, repo->operation,
                     repo->stamps.head_files);

        EXPECT_EQ(to_hex(repo->operation.head_id), c.resolves ? commit : zero_hex);
        // In the packed remote-tracking case git finds the commit where the engine gives zeros, so
        // only the fixed expectation applies there.
        if (c.git_agrees) {
            EXPECT_EQ(to_hex(repo->operation.head_id), git_id(dir, "HEAD"));
        }
        EXPECT_EQ(repo->operation.head.symbolic, c.symbolic);
        EXPECT_EQ(repo->operation.head.target, c.target);
        // head is what the HEAD file itself says and head_id is where it leads. For a symbolic
        // HEAD the id in head therefore stays zero, even when head_id holds the commit.
        EXPECT_EQ(to_hex(repo->operation.head.id), c.symbolic ? zero_hex : commit);
        EXPECT_EQ(describe_files(repo->stamps.head_files), c.files);
        // symbolic is tested first because the detached case has an empty target, and back() on an
        // empty string is undefined.
        if (c.symbolic && c.target.back() != '\r') {
            EXPECT_EQ(c.target + "\n", git(dir, {"symbolic-ref", "-q", "HEAD"}).out);
        }
        // The stats are those of the files read, so that a change to any of them is noticed.
        for (const tracked_file& file : repo->stamps.head_files) {
            // A file that was missing has no stat to compare, and the ASSERT on its path below
            // would fail.
            if (!file.stat.size)
                continue;
            const std::string path = dir + "/.git/" + file.path;
            file_stat now;
            ASSERT_TRUE(fs.stat(path.data(), path.size(), now)) << path;
            EXPECT_EQ(file.stat.inode, now.inode) << file.path;
            EXPECT_EQ(file.stat.mtime, now.mtime) << file.path;
        }
    }
}

// Checks the length limit on chains of symbolic refs, then a loop, which has no end to reach.
TEST(operation_state, symbolic_ref_chains_end_where_git_gives_up) {
    git_repository git_repo;
    const std::string dir = git_repo.path();
    script(dir, "git commit -q --allow-empty -m one\n");
    const std::string commit = git_id(dir, "HEAD");
    posix_file_system fs;
    // HEAD -> link1 -> ... -> linkN -> main: git resolves three links and gives up at four.
    for (int links = 0; links <= 5; ++links) {
        // The shell variable target holds the last ref written, so each link names the one before
        // it. With links = 2, link1 names main, link2 names link1 and HEAD names link2; with links
        // = 0, HEAD names main directly. Links of the previous round are removed first.
        std::string setup = "rm -f .git/refs/heads/link*\ntarget=refs/heads/main\n";
        for (int i = 1; i <= links; ++i)
            setup += "printf 'ref: %s\\n' $target > .git/refs/heads/link" + std::to_string(i) +
                     "\ntarget=refs/heads/link" + std::to_string(i) + "\n";
        setup += "printf 'ref: %s\\n' $target > .git/HEAD\n";
        script(dir, setup);
        auto repo = open_engine(fs, dir);
        resolve_head(*repo->fs, repo->paths, repo->cache.packed, repo->stamps.packed_refs, repo->operation,
                     repo->stamps.head_files);
        EXPECT_EQ(to_hex(repo->operation.head_id), git_id(dir, "HEAD")) << links << " links";
        // The line above follows whatever the installed git does; this one fixes the limit as a
        // number. Zero to three links give the commit, four and five give zeros.
        EXPECT_EQ(to_hex(repo->operation.head_id), links <= 3 ? commit : zero_hex) << links << " links";
    }
    // Two refs naming each other end too.
    script(dir, "printf 'ref: refs/heads/b\\n' > .git/refs/heads/a\nprintf 'ref: refs/heads/a\\n' > "
                ".git/refs/heads/b\n"
                "printf 'ref: refs/heads/a\\n' > .git/HEAD\n");
    auto repo = open_engine(fs, dir);
    resolve_head(*repo->fs, repo->paths, repo->cache.packed, repo->stamps.packed_refs, repo->operation,
                 repo->stamps.head_files);
    // The loop ends with no id, while target keeps the first name HEAD gave and not the one where
    // the search stopped.
    EXPECT_EQ(to_hex(repo->operation.head_id), zero_hex);
    EXPECT_EQ(repo->operation.head.target, "refs/heads/a");
}

// Both branches change the same line of f, so every operation below stops in a conflict and leaves
// its state files in place.
TEST(operation_state, conflicted_operations_leave_their_heads) {
    git_repository git_repo;
    const std::string dir = git_repo.path();
    script(dir, "echo base > f\ngit add f\ngit commit -q -m base\n"
                "git checkout -q -b other\necho other > f\ngit commit -q -am other\n"
                "git checkout -q main\necho mine > f\ngit commit -q -am mine\n");

    // start runs the operation into its conflict, where git exits with a failure, hence the "||
    // true" in each. abort must succeed and takes the state away again.
    struct operation_case {
        const char* name;
        const char* start;
        const char* abort;
    };
    const operation_case cases[] = {
        {"merge", "git merge other >/dev/null 2>&1 || true\n", "git merge --abort\n"},
        {"cherry-pick", "git cherry-pick other >/dev/null 2>&1 || true\n", "git cherry-pick --abort\n"},
        // Reverting the commit that created f, which has changed since, is a modify/delete conflict.
        {"revert", "git revert --no-edit HEAD~1 >/dev/null 2>&1 || true\n", "git revert --abort\n"},
        {"rebase", "git rebase other >/dev/null 2>&1 || true\n", "git rebase --abort\n"},
    };
    posix_file_system fs;
    // Reads every value into the repository's own operation record. It runs twice on the same
    // object for each case, so each reader must also clear what it no longer finds.
    auto read_all = [&](repository& repo) {
        operation_state& operation = repo.operation;
        read_merge_message(*repo.fs, repo.paths, operation);
        resolve_head(*repo.fs, repo.paths, repo.cache.packed, repo.stamps.packed_refs, operation,
                     repo.stamps.head_files);
        read_merge_heads(*repo.fs, repo.paths, operation);
        auto resolve = [&](const char* name, ref_target& record, object_id& id) {
            resolve_operation_head(*repo.fs, repo.paths, repo.cache.packed, repo.stamps.packed_refs, name,
                                   record, id);
        };
        resolve("CHERRY_PICK_HEAD", operation.cherry_pick_head, operation.cherry_pick_head_id);
        resolve("REVERT_HEAD", operation.revert_head, operation.revert_head_id);
        resolve("REBASE_HEAD", operation.rebase_head, operation.rebase_head_id);
    };
    // Works both during an operation and after it, because git_id gives zeros for a head file that
    // is absent and the engine's ids must then be zero as well.
    auto expect_matches_git = [&](repository& repo) {
        EXPECT_EQ(to_hex(repo.operation.head_id), git_id(dir, "HEAD"));
        const std::string merge_head = git_id(dir, "MERGE_HEAD");
        if (merge_head == zero_hex) {
            EXPECT_TRUE(repo.operation.merge_head_ids.empty());
        } else {
            // ASSERT guards the index on the next line; inside a lambda it leaves only the lambda,
            // and the test itself goes on.
            ASSERT_EQ(repo.operation.merge_head_ids.size(), 1u);
            EXPECT_EQ(to_hex(repo.operation.merge_head_ids[0]), merge_head);
        }
        const std::string message_path = dir + "/.git/MERGE_MSG";
        // Asks for the file first, since an absent message is expected to read as an empty string.
        const bool has_message = access(message_path.c_str(), F_OK) == 0;
        EXPECT_EQ(repo.operation.merge_message, has_message ? read_file(message_path) : "");
        const std::pair<const char*, std::pair<const ref_target*, const object_id*>> heads[] = {
            {"CHERRY_PICK_HEAD", {&repo.operation.cherry_pick_head, &repo.operation.cherry_pick_head_id}},
            {"REVERT_HEAD", {&repo.operation.revert_head, &repo.operation.revert_head_id}},
            {"REBASE_HEAD", {&repo.operation.rebase_head, &repo.operation.rebase_head_id}},
        };
        // These files hold a bare id, not a "ref:" line, so the record has no target and its own
        // id equals the resolved one. For an absent file the same checks expect a record with
        // zeros and no target.
        for (const auto& [name, fields] : heads) {
            const std::string expected = git_id(dir, name);
            EXPECT_EQ(to_hex(*fields.second), expected) << name;
            EXPECT_FALSE(fields.first->symbolic) << name;
            EXPECT_TRUE(fields.first->target.empty()) << name;
            EXPECT_EQ(to_hex(fields.first->id), expected) << name;
        }
    };
    for (const operation_case& c : cases) {
        SCOPED_TRACE(c.name);
        script(dir, c.start);
        auto repo = open_engine(fs, dir);
        read_all(*repo);
        expect_matches_git(*repo);
        // Without this check a case whose operation never stopped would still pass, since zeros
        // from git would match zeros from the engine.
        const bool has_state = !repo->operation.merge_head_ids.empty() ||
                               !object_id_is_zero(repo->operation.cherry_pick_head_id) ||
                               !object_id_is_zero(repo->operation.revert_head_id) ||
                               !object_id_is_zero(repo->operation.rebase_head_id);
        EXPECT_TRUE(has_state) << "git left no state to read";

        // Once the operation is over the same repository object reads every value back to empty.
        script(dir, c.abort);
        read_all(*repo);
        expect_matches_git(*repo);
        EXPECT_TRUE(repo->operation.merge_message.empty());
    }
}

TEST(operation_state, merge_head_keeps_only_forty_digit_lines) {
    git_repository git_repo;
    const std::string dir = git_repo.path();
    // b1 and b2 each add a different file, so git can merge both at once without a conflict, and
    // --no-commit stops before the commit with two ids in MERGE_HEAD.
    script(dir, "git commit -q --allow-empty -m base\n"
                "git checkout -q -b b1\necho 1 > one\ngit add one\ngit commit -q -m b1\n"
                "git checkout -q -b b2 main\necho 2 > two\ngit add two\ngit commit -q -m b2\n"
                "git checkout -q main\ngit merge -q --no-commit b1 b2 >/dev/null\n");
    posix_file_system fs;
    auto repo = open_engine(fs, dir);
    read_merge_heads(*repo->fs, repo->paths, repo->operation);
    ASSERT_EQ(repo->operation.merge_head_ids.size(), 2u);
    EXPECT_EQ(to_hex(repo->operation.merge_head_ids[0]), git_id(dir, "b1"));
    EXPECT_EQ(to_hex(repo->operation.merge_head_ids[1]), git_id(dir, "b2"));

    const std::string a(40, 'a');
    const std::string b(40, 'B');
    struct merge_head_case {
        std::string content;
        std::vector<std::string> ids;
    };
    // Length decides whether a line counts. In the first case the lines of 39 and 41 characters
    // drop out, and so does the one with a CR, which makes it 41; the last line counts without a
    // newline, and its capitals come back in lower case. In the second case the line has forty
    // characters but ends in "g", so it stays in the list as a zero id.
    const merge_head_case cases[] = {
        {a + "\n" + a.substr(1) + "\n" + a + "a\n" + a + "\r\n\n" + b, {a, std::string(40, 'b')}},
        {a.substr(0, 39) + "g\n" + a, {zero_hex, a}},
        {"", {}},
    };
    for (const merge_head_case& c : cases) {
        write_file(dir + "/.git/MERGE_HEAD", c.content);
        // The same repository object is read again for each content, so the list must be replaced
        // each time and not added to.
        read_merge_heads(*repo->fs, repo->paths, repo->operation);
        std::vector<std::string> ids;
        for (const object_id& id : repo->operation.merge_head_ids)
            ids.push_back(to_hex(id));
        EXPECT_EQ(ids, c.ids) << c.content;
    }
    script(dir, "rm .git/MERGE_HEAD\n");
    read_merge_heads(*repo->fs, repo->paths, repo->operation);
    EXPECT_TRUE(repo->operation.merge_head_ids.empty());
}

TEST(operation_state, rebase_break_pending_follows_the_last_done_step) {
    git_repository git_repo;
    const std::string dir = git_repo.path();
    // An interactive rebase whose list gets a break after the first pick stops there.
    script(dir, "for n in 1 2 3; do echo $n > f; git add f; git commit -q -m c$n; done\n"
                "GIT_SEQUENCE_EDITOR='sed -i \"1a break\"' git rebase -q -i HEAD~2 >/dev/null 2>&1\n");
    posix_file_system fs;
    auto repo = open_engine(fs, dir);
    read_rebase_break_pending(*repo->fs, repo->paths, repo->operation);
    EXPECT_TRUE(repo->operation.rebase_break_pending) << read_file(dir + "/.git/rebase-merge/done");
    // The rebase runs to its end here and git removes its state folder, so the next read finds no
    // done file and must give false.
    script(dir, "git rebase --continue >/dev/null 2>&1\n");
    read_rebase_break_pending(*repo->fs, repo->paths, repo->operation);
    EXPECT_FALSE(repo->operation.rebase_break_pending);

    struct done_case {
        const char* content;
        bool pending;
    };
    // Only the last line that is not empty counts, with or without a newline after it. The match
    // is on how that line begins: "break-me" is pending and "brea" is not. A break followed by a
    // pick is already behind the rebase, and a file with no text in it gives false.
    const done_case cases[] = {
        {"pick 1234567 one\nbreak\n", true},
        {"pick 1234567 one\nbreak", true},
        {"pick 1234567 one\nbreak\n\n\n", true},
        {"break\npick 1234567 one\n", false},
        {"pick 1234567 one\nbrea\n", false},
        {"pick 1234567 one\nbreak-me\n", true},
        {"\n", false},
        {"", false},
    };
    for (const done_case& c : cases) {
        write_file(dir + "/.git/rebase-merge/done", c.content);
        // Starts from the opposite of the expected answer, so a reader that left the field alone
        // would fail in every case.
        repo->operation.rebase_break_pending = !c.pending;
        read_rebase_break_pending(*repo->fs, repo->paths, repo->operation);
        EXPECT_EQ(repo->operation.rebase_break_pending, c.pending) << c.content;
    }
    script(dir, "rm -r .git/rebase-merge\n");
    // Set by hand so that the read has something to clear: with the folder gone, the answer must
    // go back to false.
    repo->operation.rebase_break_pending = true;
    read_rebase_break_pending(*repo->fs, repo->paths, repo->operation);
    EXPECT_FALSE(repo->operation.rebase_break_pending);
}
