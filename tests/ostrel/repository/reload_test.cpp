// The repository reload against git: what each mask reads, refs loose and packed, linked
// worktrees, alternates, racy stamps, the core settings, a lost index and a malformed config.
#include "ostrel/repository/reload_passes.h"

#include "ostrel/layout/discovery.h"
#include "ostrel/support/reload_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <time.h>
#include <type_traits>

using namespace ostrel;
using namespace reload_test;
using test_support::read_file;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// A mask is a set of reload flags and nothing else: no integer converts to one, either way.
static_assert(!std::is_convertible_v<int32_t, reload_mask>);
static_assert(!std::is_convertible_v<reload_mask, int32_t>);
// A rescan does not force the configuration, so a test that wants that adds the config flag
// itself.
static_assert(has(rescan, reload_mask::working_tree) && !has(rescan, reload_mask::config));

// Keeps the order of the list, so comparing the text checks the sorting as well as the ids. A zero
// id prints as a single 0.
std::string refs_text(const std::vector<ref_entry>& refs) {
    std::string out;
    for (const ref_entry& ref : refs)
        out += ref.name.to_string() + " " + (object_id_is_zero(ref.id) ? "0" : to_hex(ref.id)) + "\n";
    return out;
}

// Both sides of a rename are listed, while an edit, whose two paths are equal, is listed once. The
// result is sorted, so callers need not know the order of the entries.
std::vector<std::string> staged_paths(const std::vector<diff_summary_entry>& staged) {
    std::vector<std::string> paths;
    for (const diff_summary_entry& entry : staged) {
        if (!entry.old_path.empty())
            paths.push_back(entry.old_path);
        if (!entry.new_path.empty() && entry.new_path != entry.old_path)
            paths.push_back(entry.new_path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Empty command output gives an empty list and not a list with one empty string, so sizes can be
// compared directly.
std::vector<std::string> nonempty_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Sets the access and modification times together. The system moves ctime to the present by
// itself, and it cannot be set this way. The assertion leaves only this helper on failure; the
// calling test runs on.
void set_mtime(const std::string& path, int64_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

int64_t now_seconds() {
    return static_cast<int64_t>(time(nullptr));
}

} // namespace

TEST(reload, mask_zero_loads_only_a_missing_configuration) {
    temp_dir dir;
    sh(dir.path(), "git init -q -b main r && cd r && echo a > a.txt && git add a.txt && git commit -qm one");
    counting_file_system fs;
    auto repo = open_work_tree(fs, dir / "r");
    // Reads made while opening the repository are dropped, so the counts below belong to the
    // reload alone.
    fs.reset();

    reload(*repo, reload_mask::none);
    ASSERT_TRUE(repo->configuration.merged);
    std::string bare;
    EXPECT_TRUE(repo->configuration.merged->get_string_copy("core.bare", &bare));
    // The flag is set although no index was read; after first_load it is still false.
    EXPECT_TRUE(repo->working_tree.loaded);
    EXPECT_EQ(fs.files_read_below(dir / "r"), std::vector<std::string>{".git/config"});
    EXPECT_EQ(fs.listings(), 0);
    EXPECT_TRUE(repo->refs.local_branches.empty());

    // Now that a configuration is held, the same empty mask must not touch the disk below the
    // repository at all.
    fs.reset();
    reload(*repo, reload_mask::none);
    EXPECT_TRUE(fs.files_read_below(dir / "r").empty());
    EXPECT_EQ(fs.listings(), 0);
}

// The first load has refs, HEAD and config at once; the next reload reads the index even
// though the index file did not change, also when it looks at the working tree alone.
TEST(reload, first_load_skips_the_index_and_the_next_reload_reads_it) {
    // Each mask needs its own repository, because the first reload after first_load uses up the
    // state under test.
    for (const reload_mask next : {rescan, reload_mask::working_tree}) {
        SCOPED_TRACE("next mask " + std::to_string(static_cast<uint32_t>(next)));
        temp_dir dir;
        // b.txt is staged but not committed, so reading the index has a visible result.
        sh(dir.path(),
           "git init -q -b main r && cd r && echo a > a.txt && git add a.txt && git commit -qm one"
           " && echo b > b.txt && git add b.txt");
        const std::string head = trimmed(sh(dir / "r", "git rev-parse HEAD"));
        counting_file_system fs;
        auto repo = open_work_tree(fs, dir / "r");

        reload(*repo, first_load);
        EXPECT_EQ(refs_text(repo->refs.local_branches), "main " + head + "\n");
        EXPECT_TRUE(repo->operation.head.symbolic);
        EXPECT_EQ(repo->operation.head.target, "refs/heads/main");
        EXPECT_EQ(to_hex(repo->operation.head_id), head);
        ASSERT_TRUE(repo->configuration.merged);
        EXPECT_FALSE(repo->working_tree.loaded);
        // Generation 0 means that no index has been read yet; the first read below takes it to 1.
        EXPECT_EQ(repo->working_tree.index_generation, 0u);
        EXPECT_EQ(fs.reads_of(dir / "r/.git/index"), 0);
        EXPECT_TRUE(repo->working_tree.working_changes.empty());
        EXPECT_TRUE(repo->working_tree.staged_changes.empty());

        fs.reset();
        reload(*repo, next);
        // The file is the same as before first_load, so a reload going by changed stamps alone
        // would skip it and report nothing as staged.
        EXPECT_EQ(fs.reads_of(dir / "r/.git/index"), 1);
        EXPECT_EQ(repo->working_tree.index_generation, 1u);
        EXPECT_TRUE(repo->working_tree.loaded);
        EXPECT_EQ(staged_paths(repo->working_tree.staged_changes), std::vector<std::string>{"b.txt"});
    }
}

// A loose ref hides a packed one of the same name; a loose file that holds no id is a broken ref
// git ignores, one of 42 bytes (an id and CR LF) is read as git reads it.
TEST(reload, loose_refs_win_over_packed_refs_and_odd_files_are_judged_by_size) {
    temp_dir dir;
    // Both and main are packed at the first commit. The second commit then writes main as a loose
    // file, and update-ref does the same for both, so each has an old packed value and a new loose
    // one.
    sh(dir.path(), "git init -q -b main r && cd r && echo a > a.txt && git add a.txt && git commit -qm one"
                   " && git branch both && git tag v1 && git pack-refs --all"
                   " && echo b > a.txt && git commit -qam two && git update-ref refs/heads/both HEAD");
    // Taken before the odd files are written, so it shows the two regular branches alone.
    const std::string git_view = sh(dir / "r", "git for-each-ref --format='%(refname:short) %(objectname)' "
                                               "refs/heads");
    const std::string first = trimmed(sh(dir / "r", "git rev-parse HEAD~1"));
    // 39 digits, a g and a newline make 41 bytes, the size of a proper loose ref, so only the
    // content gives it away.
    write_file(dir / "r/.git/refs/heads/not-hex", std::string(39, '1') + "g\n");
    write_file(dir / "r/.git/refs/heads/crlf", first + "\r\n");
    write_file(dir / "r/.git/refs/tags/crlf-tag", first + "\r\n");
    counting_file_system fs;
    auto repo = open_work_tree(fs, dir / "r");

    reload(*repo, first_load);
    const std::string second = trimmed(sh(dir / "r", "git rev-parse HEAD"));
    EXPECT_EQ(git_view, "both " + second + "\nmain " + second + "\n");
    EXPECT_EQ(refs_text(repo->refs.local_branches),
              "both " + second + "\ncrlf " + first + "\nmain " + second + "\n");
    // Asks git again with the odd files in place. Its complaint about the broken ref goes to the
    // error stream, which is discarded.
    EXPECT_EQ(
        refs_text(repo->refs.local_branches),
        sh(dir / "r", "git for-each-ref --format='%(refname:short) %(objectname)' refs/heads 2>/dev/null"));
    EXPECT_EQ(refs_text(repo->refs.tags), "crlf-tag " + first + "\nv1 " + first + "\n");
    // The packed entries stay in the cache with their old ids; the loose refs hide them in the
    // result without removing them.
    EXPECT_EQ(repo->cache.packed.local_branches.size(), 2u);
}

// A linked worktree keeps HEAD, its index, its reflog and its operation state in its own git
// directory; config, packed refs, refs and alternates are the common directory's.
TEST(reload, linked_worktree_reads_its_own_files_and_shares_the_common_ones) {
    temp_dir dir;
    // The two worktrees are made to differ wherever files are not shared: the linked one has an
    // extra commit and a staged c.txt, the main one has the merge files. The alternate and the
    // remote are set up in the main worktree alone and must still show in the linked one.
    sh(dir.path(), R"(
        git init -q -b main extra && cd extra && echo x > x.txt && git add x.txt && git commit -qm extra && cd ..
        git init -q -b main main && cd main
        echo a > a.txt && git add a.txt && git commit -qm one
        git remote add origin https://example.invalid/r.git
        git branch side && git pack-refs --all && git tag v1
        echo "$PWD/../extra/.git/objects" > .git/objects/info/alternates
        git worktree add -q ../linked side
        cd ../linked && echo b > b.txt && git add b.txt && git commit -qm two && echo c > c.txt && git add c.txt
        cd ../main && git rev-parse HEAD > .git/MERGE_HEAD && echo "main's merge" > .git/MERGE_MSG
    )");
    const std::string linked_head = trimmed(sh(dir / "linked", "git rev-parse HEAD"));
    const std::string main_head = trimmed(sh(dir / "main", "git rev-parse HEAD"));
    const auto reflog = nonempty_lines(sh(dir / "linked", "git reflog show --format=%H HEAD"));
    counting_file_system fs;
    auto repo = open_work_tree(fs, dir / "linked");
    // Without two different directories the checks below would prove nothing about which one is
    // read.
    ASSERT_NE(repo->paths.git_dir, repo->paths.common_dir);

    reload(*repo, rescan);
    EXPECT_EQ(repo->operation.head.target, "refs/heads/side");
    EXPECT_EQ(to_hex(repo->operation.head_id), linked_head);
    EXPECT_EQ(staged_paths(repo->working_tree.staged_changes), std::vector<std::string>{"c.txt"});
    // Stops here on a mismatch, since back() on an empty reflog would be undefined.
    ASSERT_EQ(repo->refs.head_reflog.size(), reflog.size());
    // The repository keeps the oldest entry first and git prints the newest first, so the last of
    // one is the first of the other.
    EXPECT_EQ(to_hex(repo->refs.head_reflog.back().new_id), reflog.front());
    EXPECT_EQ(repo->refs.remotes, std::vector<std::string>{"origin"});
    EXPECT_EQ(refs_text(repo->refs.local_branches), "main " + main_head + "\nside " + linked_head + "\n");
    EXPECT_EQ(refs_text(repo->refs.tags), "v1 " + main_head + "\n");
    // The file names the folder by way of main/../extra, and the result is the path with that
    // detour resolved.
    EXPECT_EQ(repo->stores.alternates, std::vector<std::string>{dir / "extra/.git"});
    EXPECT_TRUE(repo->operation.merge_head_ids.empty());
    EXPECT_TRUE(repo->operation.merge_message.empty());
    EXPECT_EQ(fs.reads_of(repo->paths.common_dir + "/index"), 0);
    // The separate listing of the common directory is filled just for a linked worktree; for the
    // main one, checked at the end, it stays empty.
    EXPECT_FALSE(repo->directories.common_dir->empty());

    // The main worktree itself does see its merge.
    auto main_repo = open_work_tree(fs, dir / "main");
    reload(*main_repo, rescan);
    EXPECT_EQ(main_repo->operation.merge_head_ids.size(), 1u);
    EXPECT_EQ(main_repo->operation.merge_message, "main's merge\n");
    EXPECT_TRUE(main_repo->directories.common_dir->empty());
}

// A shallow clone's boundary lives in the common directory, so a linked worktree reads it there;
// a repository kept open follows the fetches that move the boundary and the one that removes it.
TEST(reload, a_shallow_boundary_follows_deepening_and_unshallowing_fetches) {
    temp_dir dir;
    sh(dir.path(), R"(
        git init -q -b main src && cd src
        for i in 1 2 3 4 5 6; do echo $i > f.txt && git add f.txt && git commit -qm "c$i"; done
        cd .. && git clone -q --depth 2 "file://$PWD/src" clone
        cd clone && git worktree add -q ../linked
    )");
    counting_file_system fs;
    auto repo = open_work_tree(fs, dir / "linked");
    ASSERT_NE(repo->paths.git_dir, repo->paths.common_dir);
    // This reference is used across all three reloads, so it relies on a reload updating the store
    // in place and not replacing it.
    object_store& store = *repo->stores.objects;
    // The parents the engine reads for main~back, as git's rev-list --parents counts them.
    const auto parents = [&](int back) {
        const std::string revision = "main~" + std::to_string(back);
        // The id is looked up in src, which has the full history. The shallow clone could not
        // resolve a revision beyond its boundary.
        const std::string hex = trimmed(sh(dir / "src", "git rev-parse " + revision));
        const object_id id = object_id_from_hex(hex.data(), hex.data() + hex.size());
        auto found = read_object_of_type(store, id, object_type::commit, nullptr, size_limit::object);
        EXPECT_TRUE(found.ok()) << revision;
        // EXPECT_TRUE does not stop the lambda, and the value must not be used after a failed
        // read. 99 matches none of the expected counts, so the caller's check fails as well.
        if (!found.ok())
            return uint64_t(99);
        // The store is passed along with the bytes because the stored commit still names its
        // parent; the boundary is what makes the count 0.
        return parse_stored_commit(store, id, found.value().content->bytes()).parent_count();
    };
    const auto git_parents = [&](int back) {
        const std::string line =
            trimmed(sh(dir / "linked", "git rev-list --parents -1 main~" + std::to_string(back)));
        // The line holds the commit and then its parents, separated by spaces, so the number of
        // spaces is the number of parents.
        return uint64_t(std::count(line.begin(), line.end(), ' '));
    };

    reload(*repo, rescan);
    ASSERT_TRUE(store.shallow());
    EXPECT_EQ(parents(0), 1u);
    // c5 has a parent in src, but as the boundary it must appear to have none.
    EXPECT_EQ(parents(1), 0u);
    EXPECT_EQ(git_parents(1), 0u);

    sh(dir / "clone", "git fetch -q --deepen 2");
    reload(*repo, rescan);
    ASSERT_TRUE(store.shallow());
    // Deepening by 2 gives a depth of 4: main~1 gets its parent back, and main~3, which is c3,
    // becomes the boundary.
    EXPECT_EQ(parents(1), 1u);
    EXPECT_EQ(parents(3), 0u);
    EXPECT_EQ(git_parents(3), 0u);

    sh(dir / "clone", "git fetch -q --unshallow");
    reload(*repo, rescan);
    EXPECT_FALSE(store.shallow());
    EXPECT_EQ(parents(3), 1u);
    // main~5 is c1, the real first commit, so it has no parent even with the full history.
    EXPECT_EQ(parents(5), 0u);
}

// A clone that borrows its objects finds HEAD's tree only through the alternate: the staged
// comparison would otherwise list every file as added.
TEST(reload, alternates_lead_to_borrowed_objects) {
    // One way to write the line in the alternates file; the name labels a failure.
    struct alternates_case {
        const char* name;
        const char* line;
    };
    const alternates_case cases[] = {
        {"absolute", "$PWD/../src/.git/objects"},
        {"relative to the objects folder", "../../../src/.git/objects/"},
    };
    for (const alternates_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        // The line ends up inside double quotes, so the shell expands $PWD, which is dst at that
        // point. The relative form starts at dst/.git/objects, and three steps up lead to the
        // folder that holds src. The comment line in the file must be skipped. The final cat-file
        // fails the script if git itself cannot find HEAD's tree this way.
        sh(dir.path(), std::string(R"(
            git init -q -b main src && cd src && echo a > a.txt && mkdir d && echo b > d/b.txt
            git add . && git commit -qm one && cd ..
            git clone -q -s src dst && cd dst
            printf '# borrowed objects\n%s\n' ")") +
                           c.line + R"(" > .git/objects/info/alternates
            git cat-file -e HEAD^{tree}
        )");
        counting_file_system fs;
        auto repo = open_work_tree(fs, dir / "dst");
        reload(*repo, rescan);
        EXPECT_EQ(repo->stores.alternates, std::vector<std::string>{dir / "src/.git"});
        EXPECT_TRUE(repo->working_tree.staged_changes.empty())
            << staged_paths(repo->working_tree.staged_changes).size();
        // The index lists files and not folders, so a.txt and d/b.txt make two entries.
        EXPECT_EQ(repo->index.by_name.count, 2u);
    }
}

TEST(reload, stamp_is_racy_when_written_within_a_clock_tick_of_being_read) {
    // The moment of reading is half past a second, which puts the case 500 milliseconds earlier
    // exactly on a whole second and the one 3.5 seconds earlier on another.
    const int64_t taken = 1700000000LL * 1000000000 + 500000000;
    struct racy_case {
        const char* name;
        int64_t mtime;
        bool racy;
    };
    // 5 milliseconds before the read is too close to rule out a second write with the same stamp,
    // while a full second is far enough. A time in the future says nothing about when the last
    // write was, so it counts as racy too.
    const racy_case cases[] = {
        {"a few milliseconds before", taken - 5000000, true},
        {"long before", taken - 1000000000, false},
        {"in the future", taken + 3000000000LL, true},
        {"a whole second just before", taken - 500000000, true},
        {"a whole second long before", taken - 3500000000LL, false},
    };
    for (const racy_case& c : cases) {
        file_stat stamp;
        stamp.size = 10;
        stamp.mtime = c.mtime;
        stamp.ctime = c.mtime;
        stamp.inode = 7;
        EXPECT_EQ(stamp_is_racy(stamp, taken), c.racy) << c.name;
    }
    // The default stamp stands for a missing file, which has no content that a later write could
    // change unseen.
    EXPECT_FALSE(stamp_is_racy(file_stat{}, taken)) << "a file that did not exist";
}

// A file whose stamp may hide a second write is read again even though the stamp is the same;
// once its time lies safely in the past it is left alone.
TEST(reload, racy_stamps_are_read_again) {
    temp_dir dir;
    sh(dir.path(), "git init -q -b main r && cd r && echo a > a.txt && git add a.txt && git commit -qm one"
                   " && echo message > .git/MERGE_MSG");
    const std::string config = dir / "r/.git/config";
    const std::string message = dir / "r/.git/MERGE_MSG";
    counting_file_system fs;
    auto repo = open_work_tree(fs, dir / "r");
    struct timing {
        const char* name;
        int64_t seconds;
        long nanoseconds;
        bool read_again;
    };
    // 30 seconds ahead leaves room for the test to run without the time becoming past. In the last
    // case ctime is still fresh, because setting the time updates it, so a recent ctime alone must
    // not cause another read.
    const timing timings[] = {
        {"a whole second in the future", now_seconds() + 30, 0, true},
        {"in the future", now_seconds() + 30, 250000000, true},
        {"an hour ago", now_seconds() - 3600, 250000000, false},
    };
    for (const timing& t : timings) {
        SCOPED_TRACE(t.name);
        set_mtime(config, t.seconds, t.nanoseconds);
        set_mtime(message, t.seconds, t.nanoseconds);
        // The new time is itself a change, so this reload may read the files in any case. The one
        // after the reset meets the same stamps again and is the one that counts.
        reload(*repo, reload_mask::git_dir);
        fs.reset();
        reload(*repo, reload_mask::git_dir);
        EXPECT_EQ(fs.reads_of(config), t.read_again ? 1 : 0);
        EXPECT_EQ(fs.reads_of(message), t.read_again ? 1 : 0);
        // The message must survive a reload that skips its file as well as one that reads it
        // again.
        EXPECT_EQ(repo->operation.merge_message, "message\n");
    }
}

// core.ignorecase decides which index table the scan looks names up in, so turning it on must
// rescan at once, as git sees the same tree then.
TEST(reload, switching_core_ignorecase_rescans_with_folded_names) {
    temp_dir dir;
    // Moving the file without git leaves Name.txt in the index and name.txt on disk. This needs a
    // file system that tells the two apart, where git init leaves core.ignorecase off.
    sh(dir.path(), "git init -q -b main r && cd r && echo a > Name.txt && echo b > other.txt && git add ."
                   " && git commit -qm one && mv Name.txt name.txt");
    auto untracked = [](const std::vector<working_diff_entry>& changes) {
        std::vector<std::string> paths;
        for (const working_diff_entry& change : changes)
            if (change.untracked())
                paths.push_back(change.path);
        return paths;
    };
    auto git_untracked = [&] {
        std::vector<std::string> paths;
        for (const std::string& line :
             nonempty_lines(sh(dir / "r", "git status --porcelain --untracked-files=all")))
            if (line.rfind("?? ", 0) == 0)
                paths.push_back(line.substr(3));
        return paths;
    };
    counting_file_system fs;
    auto repo = open_work_tree(fs, dir / "r");
    reload(*repo, rescan);
    EXPECT_FALSE(repo->configuration.core.ignore_case);
    EXPECT_EQ(untracked(repo->working_tree.working_changes), git_untracked());
    // The fixed list guards against both sides being empty for some other reason.
    EXPECT_EQ(untracked(repo->working_tree.working_changes), std::vector<std::string>{"name.txt"});

    sh(dir / "r", "git config core.ignorecase true");
    // The mask asks for the git directory alone, so the new scan has to follow from the changed
    // setting. With folded names name.txt matches the entry Name.txt and is no longer untracked.
    reload(*repo, reload_mask::git_dir);
    EXPECT_TRUE(repo->configuration.core.ignore_case);
    EXPECT_EQ(untracked(repo->working_tree.working_changes), git_untracked());
    EXPECT_TRUE(untracked(repo->working_tree.working_changes).empty());
}

TEST(reload, a_deleted_index_clears_the_conflicts_and_is_logged) {
    temp_dir dir;
    // Both branches change the same line of a.txt, so the merge stops with a conflict and leaves
    // MERGE_HEAD behind.
    sh(dir.path(), R"(
        git init -q -b main r && cd r && echo base > a.txt && git add a.txt && git commit -qm base
        git checkout -q -b other && echo other > a.txt && git commit -qam other
        git checkout -q main && echo main > a.txt && git commit -qam main
        git merge -q other || true
    )");
    counting_file_system fs;
    auto repo = open_work_tree(fs, dir / "r");
    reload(*repo, rescan);
    ASSERT_EQ(repo->working_tree.unmerged_files.size(), 1u);
    EXPECT_EQ(repo->working_tree.unmerged_files[0].path, "a.txt");
    EXPECT_EQ(repo->operation.merge_head_ids.size(), 1u);

    std::remove((dir / "r/.git/index").c_str());
    // Capturing starts after the first reload, so the single line expected below comes from the
    // missing index.
    log_capture log;
    reload(*repo, rescan);
    EXPECT_TRUE(repo->working_tree.unmerged_files.empty());
    EXPECT_EQ(repo->index.by_name.count, 0u);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    // Only the beginning is fixed; the rest of the line is left open.
    EXPECT_EQ(lines[0].rfind("unable to open index: ", 0), 0u) << lines[0];
}

// A config file git cannot parse is reported, naming the file, while the reload still completes
// with no settings at all.
TEST(reload, a_malformed_config_file_is_reported_and_the_reload_completes) {
    // Chooses which of the two files is damaged. The outcome must be the same for both, apart from
    // the path that is named.
    struct malformed_case {
        const char* name;
        bool in_global_file;
    };
    for (const malformed_case c :
         {malformed_case{"the repository's config", false}, malformed_case{"the global config", true}}) {
        SCOPED_TRACE(c.name);
        temp_dir dir;
        sh(dir.path(),
           "git init -q -b main r && cd r && echo a > a.txt && git add a.txt && git commit -qm one"
           " && git remote add origin https://example.invalid/r.git");
        const std::string global = dir / "global-config";
        const std::string broken = c.in_global_file ? global : dir / "r/.git/config";
        write_file(global, "[user]\n\tname = Someone\n");
        const std::string before = read_file(broken);
        write_file(broken, before + "[core\n\tautocrlf = true\n");
        const size_t broken_line = std::count(before.begin(), before.end(), '\n') + 1;

        counting_file_system fs;
        auto location = open_repository(dir / "r");
        ASSERT_TRUE(location);
        // Built directly, so that the global file can be one inside the temporary folder and the
        // user's own settings play no part.
        repository repo(&fs, location->git_dir, location->work_tree, false,
                        std::vector<config_file>{{global, config_level::global}}, true);
        log_capture log;
        optional<error> failure;
        repo.reload(failure, rescan, nullptr);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, "The git configuration file " + broken + " could not be read: line " +
                                        std::to_string(broken_line) +
                                        " is malformed, so no configuration settings are in effect");
        EXPECT_TRUE(failure->is(error_kind::malformed));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(broken), std::string::npos) << log.lines()[0];
        ASSERT_TRUE(repo.configuration.merged);
        // One bad file empties the whole configuration: the global user name is gone even when
        // only the repository's file is broken, and so is the remote.
        EXPECT_EQ(repo.configuration.merged->size(), 0u);
        EXPECT_TRUE(repo.refs.remotes.empty());
        // The failure is limited to the settings; the index and the refs are loaded in the same
        // pass.
        EXPECT_TRUE(repo.working_tree.loaded);
        EXPECT_EQ(repo.refs.local_branches.size(), 1u);

        // Mended, the file is read again by the next reload that looks for config changes.
        write_file(broken, "[user]\n\tname = Someone\n");
        // The mended text replaces the repository's whole file, so the remote has to be written
        // again. In the global case the repository's file was untouched and still has it.
        if (!c.in_global_file)
            write_file(broken,
                       read_file(broken) + "[remote \"origin\"]\n\turl = https://example.invalid/r.git\n");
        // The same failure object is passed in while it still holds the first error, so this also
        // checks that a successful reload clears it.
        repo.reload(failure, reload_mask::git_dir | reload_mask::config, nullptr);
        EXPECT_FALSE(failure.has_value());
        EXPECT_EQ(repo.refs.remotes, std::vector<std::string>{"origin"});
    }
}

// A commit inside a submodule changes only files of the submodule's git directory; the next
// git-directory pass of the superproject notices them and finds the new HEAD.
TEST(reload, a_commit_inside_a_submodule_is_noticed) {
    temp_dir dir;
    // The protocol setting is needed because newer versions of git refuse to clone a submodule
    // from a local path by default.
    sh(dir.path(), R"(
        git init -q -b main sub && cd sub && echo a > a.txt && git add a.txt && git commit -qm one && cd ..
        git init -q -b main super && cd super && echo s > s.txt && git add s.txt
        git -c protocol.file.allow=always submodule -q add ../sub sub && git commit -qm add
    )");
    counting_file_system fs;
    auto repo = open_work_tree(fs, dir / "super");
    reload(*repo, rescan);
    // Stops the test if the list is empty, since the lines below index into it.
    ASSERT_EQ(repo->working_tree.submodules.size(), 1u);
    EXPECT_EQ(to_hex(repo->working_tree.submodules[0].head_id),
              trimmed(sh(dir / "super/sub", "git rev-parse HEAD")));
    // Submodule add places the git directory under the superproject's .git/modules, outside the
    // submodule's own folder.
    EXPECT_TRUE(repo->working_tree.submodules[0].git_dir_in_modules);

    sh(dir / "super/sub", "echo b > b.txt && git add b.txt && git commit -qm two");
    // No working-tree flag is given, so the new HEAD has to be found through the git-directory
    // pass by itself.
    reload(*repo, reload_mask::git_dir);
    ASSERT_EQ(repo->working_tree.submodules.size(), 1u);
    EXPECT_EQ(to_hex(repo->working_tree.submodules[0].head_id),
              trimmed(sh(dir / "super/sub", "git rev-parse HEAD")));
}
