// A scripted git session: after every step a long-lived repository reloaded incrementally must
// hold what a freshly opened one holds and what git shows (refs, HEAD, merge state, staged and
// working-tree changes, remotes, reflogs), and must have read again exactly the git-directory
// files whose stat changed.
#include "ostrel/support/reload_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <sys/stat.h>

using namespace ostrel;
using namespace reload_test;
using test_support::read_file;
using test_support::temp_dir;

namespace {

// The git-directory files whose stamps the reload keeps; HEAD is judged by its chain.
const char* const tracked_files[] = {
    "index",           "MERGE_HEAD",  "MERGE_MSG",         "CHERRY_PICK_HEAD",
    "REVERT_HEAD",     "REBASE_HEAD", "packed-refs",       "logs/HEAD",
    "logs/refs/stash", "config",      "rebase-merge/done", "objects/info/alternates",
};

// What lstat tells about a file, reduced to the parts that reveal a rewrite. The default value
// stands for a missing file, so two absences compare equal, and a file that appears or vanishes
// compares unequal.
struct identity {
    bool exists = false;
    uint64_t size = 0;
    int64_t mtime = 0;
    int64_t ctime = 0;
    uint64_t inode = 0;
    uint32_t type = 0;

    bool operator==(const identity&) const = default;
};

// Uses lstat, so a symbolic link is judged by itself and not by its target. Any failure of the
// call counts as a missing file.
identity identity_of(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return {};
    // Seconds and nanoseconds are joined into one count, so two writes within the same second
    // still differ where the file system keeps fractions.
    return {true,
            static_cast<uint64_t>(status.st_size),
            status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec,
            status.st_ctim.tv_sec * 1000000000LL + status.st_ctim.tv_nsec,
            static_cast<uint64_t>(status.st_ino),
            static_cast<uint32_t>(status.st_mode & S_IFMT)};
}

// The files resolving HEAD reads: HEAD, the branch it names, and packed-refs when the branch is
// only packed.
std::vector<std::string> head_chain(const std::string& git_dir) {
    std::vector<std::string> chain = {"HEAD"};
    std::string head = read_file(git_dir + "/HEAD");
    // A detached HEAD holds the id itself, so no other file takes part.
    if (head.rfind("ref: ", 0) != 0)
        return chain;
    std::string target = head.substr(5);
    while (!target.empty() && target.back() == '\n')
        target.pop_back();
    // The branch goes into the chain even when it has no loose file. Its identity is then the
    // missing one, and the first commit or a later loose write shows up as a change.
    chain.push_back(target);
    if (identity_of(git_dir + "/" + target).exists)
        return chain;
    // The leading space and the trailing newline make the match exact: looking for refs/heads/main
    // does not hit a line for refs/heads/main2.
    if (read_file(git_dir + "/packed-refs").find(" " + target + "\n") != std::string::npos)
        chain.push_back("packed-refs");
    return chain;
}

// The same lines git_view prints, from a snapshot; sorted.
std::string engine_view(const repository_snapshot& s) {
    std::vector<std::string> lines;
    // The snapshot keeps names without their prefix, so the prefix is put back to match the full
    // refname that git prints.
    auto refs = [&](const char* prefix, const std::vector<ref_entry>& list) {
        for (const ref_entry& ref : list)
            lines.push_back("ref " + std::string(prefix) + ref.name.to_string() + " " + hex_or_zero(ref.id));
    };
    refs("refs/heads/", s.refs.local_branches);
    refs("refs/remotes/", s.refs.remote_branches);
    refs("refs/tags/", s.refs.tags);
    lines.push_back("head " + hex_or_zero(s.operation.head_id));
    lines.push_back("symbolic " + (s.operation.head.symbolic ? s.operation.head.target : std::string("-")));
    for (const object_id& id : s.operation.merge_head_ids)
        lines.push_back("merge " + hex_or_zero(id));
    // A rename has two different paths and gives two lines, as git does under --no-renames. A
    // plain edit has the same path on both sides and gives one.
    for (const diff_summary_entry& entry : s.working_tree.staged_changes) {
        if (!entry.old_path.empty())
            lines.push_back("staged " + entry.old_path);
        if (!entry.new_path.empty() && entry.new_path != entry.old_path)
            lines.push_back("staged " + entry.new_path);
    }
    for (const unmerged_file& file : s.working_tree.unmerged_files)
        lines.push_back("unmerged " + file.path);
    for (const working_diff_entry& change : s.working_tree.working_changes) {
        // A conflicted path can be among the working changes too. It already has its unmerged
        // line, and git_view drops such paths from the status section, so it is left out here as
        // well.
        const bool unmerged =
            std::any_of(s.working_tree.unmerged_files.begin(), s.working_tree.unmerged_files.end(),
                        [&](const unmerged_file& file) { return file.path == change.path; });
        if (!unmerged)
            lines.push_back((change.untracked() ? "untracked "
                             : change.exists    ? "modified "
                                                : "deleted ") +
                            change.path);
    }
    for (const std::string& remote : s.refs.remotes)
        lines.push_back("remote " + remote);
    for (const branch_upstream& upstream : s.refs.upstreams)
        lines.push_back("upstream " + upstream.branch + " " + upstream.upstream);
    for (const reflog_entry& entry : s.refs.head_reflog)
        lines.push_back("headlog " + hex_or_zero(entry.new_id));
    for (const reflog_entry& entry : s.refs.stash_reflog)
        lines.push_back("stash " + hex_or_zero(entry.new_id));
    // Sorting both views makes the comparison one of content alone; the order in which the
    // snapshot lists its entries is not checked.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// What git shows, in engine_view's lines: one script, few git processes, the rest parsed here.
std::string git_view(const std::string& work_tree) {
    // A line starting with @ opens a section. The fallbacks 0 and - stand for a HEAD without a
    // commit and a detached HEAD, and keep those cases from failing the script.
    // --no-optional-locks stops status from writing a refreshed index, which would disturb the
    // stamps this test compares. The log command may fail while there are no commits, hence its
    // silenced errors.
    const std::string out = sh(work_tree, R"sh(
        echo @refs; git for-each-ref --format='%(refname) %(objectname) %(refname:short) %(upstream:short)' \
            refs/heads refs/remotes refs/tags
        echo @head; git rev-parse -q --verify HEAD || echo 0
        echo @symbolic; git symbolic-ref -q HEAD || echo -
        echo @merge; if test -f .git/MERGE_HEAD; then cat .git/MERGE_HEAD; fi
        echo @staged; git diff --cached --no-renames --name-only --diff-filter=u
        echo @unmerged; git ls-files -u
        echo @remote; git remote
        echo @status; git --no-optional-locks status --porcelain=v1 --untracked-files=all
        echo @logs; logs=HEAD; if test -f .git/logs/refs/stash; then logs="$logs refs/stash"; fi
        git log -g --format='%gd %H' $logs 2>/dev/null || true
    )sh");
    std::vector<std::string> lines;
    std::string section;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        if (line[0] == '@') {
            section = line.substr(1);
            continue;
        }
        std::istringstream fields(line);
        if (section == "refs") {
            std::string name, id, short_name, upstream;
            // A ref without an upstream has three fields, so the last extraction fails and leaves
            // the string empty.
            fields >> name >> id >> short_name >> upstream;
            lines.push_back("ref " + name + " " + id);
            if (!upstream.empty())
                lines.push_back("upstream " + short_name + " " + upstream);
        } else if (section == "head" || section == "symbolic" || section == "merge" || section == "staged" ||
                   section == "remote") {
            lines.push_back(section + " " + line);
        } else if (section == "unmerged") {
            // ls-files -u prints mode, id and stage, then a tab and the path, with one line for
            // each stage. A conflict with three stages would give the same entry three times, so
            // repeats are dropped.
            const std::string entry = "unmerged " + line.substr(line.find('\t') + 1);
            if (std::find(lines.begin(), lines.end(), entry) == lines.end())
                lines.push_back(entry);
        } else if (section == "status") {
            // Porcelain lines have two status columns, a space and the path: " M b.txt" gives " M"
            // and "b.txt". The second column describes the working tree and is the one used below,
            // since the staged side comes from its own section.
            const std::string xy = line.substr(0, 2);
            const std::string path = line.substr(3);
            // Git marks a conflict with a U in either column, or with AA or DD when both sides
            // added or deleted the path.
            const bool unmerged = xy.find('U') != std::string::npos || xy == "AA" || xy == "DD";
            if (xy == "??")
                lines.push_back("untracked " + path);
            else if (!unmerged && (xy[1] == 'M' || xy[1] == 'T'))
                lines.push_back("modified " + path);
            else if (!unmerged && xy[1] == 'D')
                lines.push_back("deleted " + path);
        } else if (section == "logs") {
            std::string selector, id;
            fields >> selector >> id;
            // The two reflogs arrive in one listing and are told apart by the selector, such as
            // HEAD@{0}.
            lines.push_back((selector.rfind("HEAD@", 0) == 0 ? "headlog " : "stash ") + id);
        }
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// One step of the session. The script runs in the same work tree as those before it and builds on
// what they left.
struct session_step {
    const char* name;
    const char* script;
};

// The order matters. Feature is packed and then committed to, so it exists both loose and packed
// when it is deleted. The two branches change a.txt differently, so the merge must conflict; git
// then exits with an error, which || true absorbs. The first step changes nothing and checks a
// repository whose branch has no commit yet.
const session_step session[] = {
    {"an empty repository", "true"},
    {"the first commit",
     "printf 'one\\n' > a.txt; printf 'two\\n' > b.txt; mkdir d; printf 'three\\n' > d/c.txt;"
     " git add .; git commit -qm one"},
    {"a branch and two tags", "git branch feature; git tag v1; git tag -a v2 -m 'second tag'"},
    {"packing the refs", "git pack-refs --all"},
    {"a commit on the branch",
     "git checkout -q feature; printf 'feature\\n' > a.txt; git commit -qam feature"},
    {"a commit on main", "git checkout -q main; printf 'main\\n' > a.txt; git commit -qam main"},
    {"a stash", "printf 'dirty\\n' >> b.txt; git stash -q"},
    {"a merge with a conflict", "git merge -q feature >/dev/null || true"},
    {"resolving and staging", "printf 'merged\\n' > a.txt; git add a.txt"},
    {"committing the merge", "git commit -q --no-edit"},
    {"edits, a rename and a new file", "printf 'x\\n' >> b.txt; printf 'new\\n' > c.txt; git add c.txt;"
                                       " git mv a.txt moved.txt; printf 'u\\n' > untracked.txt"},
    {"a remote and an upstream",
     "git remote add origin https://example.invalid/r.git;"
     " git config branch.main.remote origin; git config branch.main.merge refs/heads/main;"
     " git update-ref refs/remotes/origin/main HEAD"},
    {"committing the staged edits", "git commit -qm edits"},
    {"a detached HEAD", "git checkout -q --detach HEAD~1"},
    {"deleting a packed branch", "git branch -qD feature"},
    {"dropping the stash", "git stash drop -q"},
};

} // namespace

TEST(reload_session, incremental_reload_matches_a_full_reload_and_reads_only_what_changed) {
    temp_dir dir;
    sh(dir.path(), "git init -q -b main r");
    const std::string work_tree = dir / "r";
    const std::string git_dir = work_tree + "/.git";
    counting_file_system fs;
    auto long_lived = open_work_tree(fs, work_tree);
    ASSERT_TRUE(long_lived);

    // Empty at first, so a lookup yields the missing identity and each tracked file that exists is
    // expected to be read in the first round.
    std::map<std::string, identity> previous;
    std::vector<std::string> previous_chain;
    for (const session_step& step : session) {
        SCOPED_TRACE(step.name);
        sh(work_tree, step.script);
        // This has to come before the identities are taken, so that any times it alters are
        // already part of what both the test and the reload see.
        age_recent_files(git_dir);

        std::map<std::string, identity> now;
        for (const char* name : tracked_files)
            now[name] = identity_of(git_dir + "/" + name);
        bool chain_changed = previous_chain.empty();
        // The chain of the previous round is the one to compare, because it names the files the
        // last reload used to resolve HEAD. A commit on a branch leaves HEAD itself alone but
        // changes the branch file, and that must cause HEAD to be read again.
        for (const std::string& name : previous_chain)
            chain_changed = chain_changed || identity_of(git_dir + "/" + name) != previous[name];

        fs.reset();
        reload(*long_lived, rescan);
        for (const char* name : tracked_files) {
            // A removed file has changed too, but there is nothing left to read, so no read count
            // is demanded.
            if (!now[name].exists)
                continue;
            // Checks both directions: a changed file must be read, and an unchanged one must not
            // be.
            EXPECT_EQ(fs.reads_of(git_dir + "/" + name) > 0, now[name] != previous[name]) << name;
        }
        EXPECT_EQ(fs.reads_of(git_dir + "/HEAD") > 0, chain_changed) << "HEAD";

        repository_snapshot incremental;
        long_lived->snapshot(incremental);
        counting_file_system fresh_fs;
        auto fresh = open_work_tree(fresh_fs, work_tree);
        reload(*fresh, rescan);
        repository_snapshot full;
        fresh->snapshot(full);
        // The fresh repository exposes stale state in the long-lived one. The comparison with git
        // then catches mistakes that both reloads would share.
        EXPECT_EQ(describe(incremental), describe(full));
        EXPECT_EQ(engine_view(incremental), git_view(work_tree));

        // The assignment replaces the whole map, so the chain's identities have to be added after
        // it. HEAD and the branch file are not among the tracked names and would otherwise be
        // missing in the next round.
        previous = now;
        previous_chain = head_chain(git_dir);
        for (const std::string& name : previous_chain)
            previous[name] = identity_of(git_dir + "/" + name);
    }
}
