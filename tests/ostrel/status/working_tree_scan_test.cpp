// The working-tree scan beside git's status: each repository is made by one shell script, which
// ends by printing git's view of the work tree; then the scan reads the same repository and its
// changes, written in git's status letters, must be git's, except where a case says why not.
#include "core/memory/atom_table.h"
#include "core/memory/memory_arena.h"
#include "ostrel/attributes/attribute_store.h"
#include "ostrel/config/config.h"
#include "ostrel/content/filter.h"
#include "ostrel/index/index.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/layout/directory_list.h"
#include "ostrel/layout/repository_files.h"
#include "ostrel/objects/object_store.h"
#include "ostrel/repository/repository_records.h"
#include "ostrel/repository/submodules.h"
#include "ostrel/status/working_tree_scan.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

using namespace ostrel;
using namespace test_support;

namespace {

// The script runs in a fresh folder and makes "repo" there. Its `git` is isolated as
// test_support::git is, and neither git nor the scan reads a user-wide ignore or attribute file.
// `age` gives every file an old mtime before it is added, so that the index does not hold it
// racily and size and times decide first. `forge NAME FIELD VALUE ...` rewrites what a version 2 index
// records for a path (its id, or its size or nanoseconds: a number, or +N to add) and the index checksum, to
// make an entry whose stat matches the file while its id does not.
const char* const script_prelude = R"sh(set -e
git() { command git -c init.defaultBranch=main -c protocol.file.allow=always "$@"; }
cat > forge.pl <<'EOF'
use strict; use Digest::SHA qw(sha1);
open(my $in, '<:raw', '.git/index') or die; my $d = do { local $/; <$in> }; close $in;
my ($count, $p, %at) = (unpack('N', substr($d, 8, 4)), 12);
for (1 .. $count) {
    my $length = unpack('n', substr($d, $p + 60, 2)) & 0xfff;
    $at{substr($d, $p + 62, $length)} = $p;
    $p += (62 + $length + 8) & ~7;
}
my %field = (ctime_nsec => 4, mtime_nsec => 12, size => 36);
while (my ($name, $what, $value) = splice(@ARGV, 0, 3)) {
    my $o = $at{$name} // die "no entry $name";
    if ($what eq 'id') { substr($d, $o + 40, 20) = pack('H40', $value); next; }
    $o += $field{$what};
    substr($d, $o, 4) = pack('N', $value =~ /^\+/ ? unpack('N', substr($d, $o, 4)) + $value : $value);
}
substr($d, -20) = sha1(substr($d, 0, -20));
open(my $out, '>:raw', '.git/index') or die; print $out $d; close $out;
EOF
forge() { perl ../forge.pl "$@"; }
# Old mtimes for every file, so that git does not hold them racily and size and times decide.
age() { find . -path ./.git -prune -o -type f -exec touch -d @1700000000 {} +; }
git init -q repo
cd repo
git config core.excludesFile "$PWD/../global-ignore"
git config core.attributesFile "$PWD/../global-attributes"
)sh";

// git's view of the work tree: the index against the work tree, untracked files one by one,
// ignored paths as the patterns match them, and submodules compared by commit only (their own
// changes are counted by the reload, not by the scan).
const char* const script_status = R"(
echo @@status
git -c core.quotePath=false --no-optional-locks status --porcelain=v2 --no-renames \
    --untracked-files=all --ignored=matching --ignore-submodules=dirty
)";

struct scan_fixture {
    temp_dir folder;
    std::string work_tree;
    std::string output;                 // what the script printed before git's status
    std::vector<std::string> git_lines; // "<letter> <path>", sorted
};

// The work-tree column of `git status --porcelain=v2`: "M", "T", "D" or "A" for tracked paths,
// "?" for untracked and "!" for ignored ones. Conflicted paths ("u" lines) are left out: the scan
// hands them on through the unmerged records only.
std::vector<std::string> parse_git_status(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        if (line[0] == '?' || line[0] == '!') {
            lines.push_back(line);
            continue;
        }
        if (line[0] != '1' || line[3] == '.')
            continue;
        // "1 XY sub mH mI mW hH hI path": the path follows the eighth space.
        size_t position = 0;
        for (int field = 0; field < 8; ++field)
            position = line.find(' ', position) + 1;
        lines.push_back(std::string(1, line[3]) + " " + line.substr(position));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

void make_fixture(scan_fixture& f, const std::string& script) {
    f.work_tree = f.folder / "repo";
    const command_output run =
        run_command({"bash", "-c", std::string(script_prelude) + script + script_status}, f.folder.path(), "",
                    git_environment());
    ASSERT_EQ(run.exit_code, 0) << run.err << run.out;
    const size_t marker = run.out.find("@@status\n");
    ASSERT_NE(marker, std::string::npos);
    f.output = run.out.substr(0, marker);
    f.git_lines = parse_git_status(run.out.substr(marker + 9));
}

struct scan_output {
    std::vector<working_diff_entry> changes;
    std::vector<std::string> directories;
    std::vector<std::string> ignored_directories;
    std::vector<std::string> ignored_files;
    std::vector<unmerged_file> unmerged;
};

// Reads the repository the way the reload will: its own configuration, the index tables, a fresh
// attribute store and the filter drivers, then one scan with both ignored lists.
scan_output scan(const std::string& work_tree, std::vector<submodule_state> submodules = {}) {
    posix_file_system fs;
    const std::string git_dir = work_tree + "/.git";
    auto loaded = config::load(fs, {}, git_dir);
    EXPECT_TRUE(loaded);
    SP<config> settings = loaded.ok() ? loaded.release_value() : nullptr;
    core_settings core;
    bool value = false;
    settings->get_bool("core.ignorecase", core.ignore_case);
    if (settings->get_bool("core.filemode", value))
        core.file_mode_ignored = !value;
    if (settings->get_bool("core.symlinks", value))
        core.symlinks_disabled = !value;
    const std::string index_path = git_dir + "/index";
    file_stat index_stat;
    int64_t index_mtime = 0;
    if (fs.stat(index_path.c_str(), index_path.size(), index_stat))
        index_mtime = index_stat.mtime;

    scan_output out;
    index_table index;
    auto file = open_index(fs, git_dir);
    if (file.ok()) {
        EXPECT_TRUE(load_index_entries(file.value(), &out.unmerged, index).ok());
    }

    SP<attribute_store> attributes = make_sp<attribute_store>(&fs, work_tree);
    attributes->load(git_dir, *settings, core.ignore_case, {});
    memory_arena arena(4096, 65536);
    object_directory objects{git_dir, {}};
    std::vector<substring> folders;
    list_repository_tree(fs, git_dir, objects.files, folders, arena);
    SP<object_store> store = make_sp<object_store>(&fs);
    store->scan_packs({objects});
    SP<filter_driver_table> drivers = load_filter_drivers(*settings);
    sort_submodules_by_path(submodules, core.ignore_case);

    content_cache cache;
    atom_table names;
    const working_tree_scan_input input{
        .fs = fs,
        .common_dir = git_dir,
        .work_tree = work_tree,
        .configuration = *settings,
        .store = *store,
        .lookup = nullptr,
        .attributes = *attributes,
        .filter_drivers = drivers.get(),
        .index = core.ignore_case ? index.by_folded_name : index.by_name,
        .submodules = submodules,
        .unmerged = out.unmerged,
        .cache = cache,
        .directory_names = names,
        .settings = core,
        .index_mtime = index_mtime,
        .list_ignored = true,
    };
    working_tree_scan_output found = scan_working_tree(input);
    out.changes = std::move(found.changes);
    out.ignored_directories = std::move(found.ignored_directories);
    out.ignored_files = std::move(found.ignored_files);
    for (const atom* directory : found.directories)
        out.directories.push_back(directory->text().to_string());
    return out;
}

uint32_t mode_type(uint32_t mode) {
    return mode & 0170000;
}

// The scan's changes in git's letters. A modification whose kind of object changed (file, link,
// submodule) is git's "T".
std::vector<std::string> status_lines(const scan_output& out) {
    std::vector<std::string> lines;
    for (const working_diff_entry& change : out.changes) {
        if (change.untracked()) {
            lines.push_back("? " + change.path);
            continue;
        }
        if (!change.exists) {
            lines.push_back("D " + change.path);
            continue;
        }
        const uint32_t new_type = change.new_kind == working_kind_symlink     ? 0120000
                                  : change.new_kind == working_kind_submodule ? 0160000
                                                                              : 0100000;
        const uint32_t old_type =
            mode_type(change.old_mode) == 0120000 || mode_type(change.old_mode) == 0160000
                ? mode_type(change.old_mode)
                : 0100000;
        lines.push_back((new_type == old_type ? "M " : "T ") + change.path);
    }
    // The ".git" entries the walk passes over go to the ignored lists; git does not show them.
    auto is_git_entry = [](const std::string& path) { return path == ".git" || path.ends_with("/.git"); };
    for (const auto* list : {&out.ignored_directories, &out.ignored_files})
        for (const std::string& path : *list)
            if (!is_git_entry(path))
                lines.push_back("! " + path);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Where the scan deliberately differs from git: git's line becomes the scan's (an empty side
// means the line is only on the other side).
struct difference {
    std::string git_line;
    std::string scan_line;
};

std::vector<std::string> expected_lines(std::vector<std::string> git_lines,
                                        const std::vector<difference>& differences) {
    for (const difference& d : differences) {
        if (!d.git_line.empty()) {
            auto found = std::find(git_lines.begin(), git_lines.end(), d.git_line);
            EXPECT_NE(found, git_lines.end()) << "git no longer shows " << d.git_line;
            if (found != git_lines.end())
                git_lines.erase(found);
        }
        if (!d.scan_line.empty())
            git_lines.push_back(d.scan_line);
    }
    std::sort(git_lines.begin(), git_lines.end());
    return git_lines;
}

struct status_case {
    const char* name;
    const char* script;
    std::vector<difference> differences;
};

const status_case status_cases[] = {
    {"no index: every file is untracked, nothing deleted",
     R"(mkdir -p a/b; echo 1 > top; echo 2 > a/b/c
)",
     {}},
    {"edits, deletions, untracked files, and entries the index says to skip",
     R"(mkdir -p d x/y
echo one > same-size; echo two > grows; echo three > gone; echo four > touched; echo five > d/e
echo six > x/y/z; : > empty; : > filled; echo eight > shrinks-to-empty; echo s > skipped; echo v > valid
age
git add -A; git commit -q -m base
echo ONE > same-size; echo twotwo > grows; rm gone; touch touched empty
echo now > filled; : > shrinks-to-empty
rm -r x
git update-index --skip-worktree skipped; rm skipped; git update-index --assume-unchanged valid; echo V2 > valid
echo new > new-file; mkdir -p new/dir/deep emptydir; echo n > new/dir/deep/file; echo g > d/g
)",
     {}},
    // git lists what a directory that replaced a tracked file holds; the scan does not enter a
    // path the index records, so its files show once the deletion is staged.
    {"type changes",
     R"(mkdir -p real dirlink
echo a > becomes-dir; echo b > becomes-link; ln -s target was-link; ln -s one retarget
echo f > dirlink/f; echo r > real/f; ln -s real link-to-dir
git add -A; git commit -q -m base
rm becomes-dir; mkdir becomes-dir; echo inner > becomes-dir/inner
rm becomes-link; ln -s elsewhere becomes-link
rm was-link; echo target > was-link
rm retarget; ln -s two retarget
rm -r dirlink; ln -s real dirlink
)",
     {{"? becomes-dir/inner", ""}}},
    {"executable bit with core.filemode true",
     R"(echo a > plain; echo b > tool; chmod +x tool; echo c > both-changed
age
git add -A; git commit -q -m base
chmod +x plain; chmod -x tool; echo C > both-changed; chmod +x both-changed
)",
     {}},
    {"executable bit with core.filemode false",
     R"(echo a > plain; echo b > tool; chmod +x tool; echo c > both-changed
age
git add -A; git commit -q -m base
git config core.filemode false
chmod +x plain; chmod -x tool; echo C > both-changed; chmod +x both-changed
)",
     {}},
    {"links checked out as plain files with core.symlinks false",
     R"(ln -s target-a link-a; ln -s target-b link-b
git add -A; git commit -q -m base
git config core.symlinks false
rm link-a link-b; git checkout -- link-a link-b
printf changed > link-b; ln -s somewhere new-link
)",
     {}},
    {"ignore rules",
     R"(printf 'build/\n*.log\nkeep/\n/rooted.txt\n' > .gitignore
mkdir -p build/sub keep logs deep/a/b sibling/x other info-excluded
echo x > build/o; echo y > build/sub/p; echo t > keep/tracked
git add .gitignore; git add -f keep/tracked; git commit -q -m base
echo u > keep/untracked; mkdir keep/inner; echo w > keep/inner/w; echo t2 > keep/tracked
echo l > logs/a.log
printf '!important.log\n' > deep/a/.gitignore
echo i > deep/a/important.log; echo j > deep/a/other.log; echo k > deep/a/b/important.log
printf '!*.log\n' > sibling/.gitignore; echo s > sibling/x/s.log; echo o > other/o.log
echo r > rooted.txt; echo r > deep/rooted.txt
echo e > info-excluded/e; echo 'info-excluded/' >> .git/info/exclude
echo 'global-*' > ../global-ignore; echo g > global-file
)",
     {}},
    {"nested repositories",
     R"(echo t > tracked; mkdir with-tracked; echo a > with-tracked/a
git add -A; git commit -q -m base
git init -q nested; echo n > nested/f; mkdir nested/d; echo m > nested/d/m
git worktree add -q linked
git init -q ignored-nested; echo i > ignored-nested/i; echo 'ignored-nested/' > .gitignore
git init -q with-tracked; echo b > with-tracked/b; echo A > with-tracked/a
mkdir -p not-a-repository/.git; echo f > not-a-repository/file
mkdir bad-git-file; echo 'not a gitdir' > bad-git-file/.git; echo x > bad-git-file/x
mkdir git-file; echo 'gitdir: ../.git' > git-file/.git; echo y > git-file/y
)",
     {}},
    {"attributes, line ends, encodings and a clean filter",
     R"(mkdir -p sub other
printf '*.auto text=auto\n*.up filter=upper\n*.u16 working-tree-encoding=UTF-16LE\n*.bat eol=crlf\n' > .gitattributes
printf '*.txt text\n' > sub/.gitattributes
git config filter.upper.clean 'tr a-z A-Z'
printf 'a\r\nb\r\n' > sub/crlf.txt; printf 'a\r\nb\r\n' > other/crlf.txt; printf 'x\r\ny\r\n' > mixed.auto
printf 'rem\r\n' > run.bat; echo hello > a.up; echo keep > b.up; printf 'hi\n' | iconv -f UTF-8 -t UTF-16LE > w.u16
git add -A; git commit -q -m base
find . -path ./.git -prune -o -type f -exec touch {} +
echo changed > b.up; printf 'c\r\nd\r\n' > sub/new.txt
)",
     {}},
    {"conflicts",
     R"(echo base > both; echo base > deleted-by-them; echo base > clean-file; echo base > gone-conflict
git add -A; git commit -q -m base
git checkout -q -b theirs; echo theirs > both; git rm -q deleted-by-them; echo theirs > added
echo theirs > gone-conflict; git add -A; git commit -q -m theirs
git checkout -q main; echo ours > both; echo ours > deleted-by-them; echo ours > added
echo ours > gone-conflict; git add -A; git commit -q -m ours
git merge -q theirs >/dev/null 2>&1 || true
rm gone-conflict; echo edited > clean-file
)",
     {}},
    {"names differing in case, case-sensitive",
     R"(mkdir Docs; echo r > Readme.md; echo g > Docs/Guide.txt; echo l > a.txt; echo u > A.txt
age
git add -A; git commit -q -m base
mv Readme.md README.md; touch README.md; mv Docs docs; printf 'IGN*\n' > .GITIGNORE; echo i > IGNORED.txt
echo U2 > A.txt
)",
     {}},
    // core.ignorecase declares a file system that folds case, which this one does not. git still
    // stats the index's spelling and reports it deleted, and opens only ".gitignore". The scan
    // trusts the setting: a listed file stands for its index entry whatever its case, so it is
    // neither untracked nor deleted, and ".GITIGNORE" counts. A file whose stat still matches (in
    // a renamed folder) is unchanged; one whose content must be read (touched) is read under the
    // index's spelling, is not found, and shows as changed.
    {"names differing in case, core.ignorecase",
     R"(mkdir Docs; echo r > Readme.md; echo g > Docs/Guide.txt; echo l > a.txt; echo u > A.txt
age
git add -A; git commit -q -m base
git config core.ignorecase true
mv Readme.md README.md; touch README.md; mv Docs docs; printf 'IGN*\n' > .GITIGNORE; echo i > IGNORED.txt
echo U2 > A.txt
)",
     {{"D Readme.md", "M Readme.md"}, {"D Docs/Guide.txt", ""}, {"? IGNORED.txt", "! ignored.txt"}}},
    // An intent-to-add entry records the empty blob: the scan reports the file as changed against
    // it, where git's column says "added".
    {"intent-to-add entries",
     R"(echo t > tracked; git add tracked; git commit -q -m base
echo x > planned; : > planned-empty; echo y > planned-gone
git add -N planned planned-empty planned-gone; rm planned-gone
)",
     {{"A planned", "M planned"}, {"A planned-empty", "M planned-empty"}}},
    // "f" is edited within the stat its index entry records (the entry is given the old
    // content's id): the index file's time, in the same second, makes both git and the scan
    // compare the content. "g" is edited right after being added.
    {"racily clean entries",
     R"sh(printf 'aaaa\n' > f; old=$(git hash-object -w f); printf 'bbbb\n' > f
printf 'aaaa\n' > g; git add f g; printf 'bbbb\n' > g
forge f id $old; touch -d "@$(stat -c %Y f)" .git/index
)sh",
     {}},
    // The same entry with the index written a second later: nothing tells the edit, to git or the
    // scan.
    {"entries older than the index are trusted",
     R"sh(printf 'aaaa\n' > f; old=$(git hash-object -w f); printf 'bbbb\n' > f; git add f
forge f id $old; touch -d "@$(( $(stat -c %Y f) + 1 ))" .git/index
)sh",
     {}},
    // Sizes: a recorded size of 0 (git's mark of a racily clean entry) sends the entry to a
    // content comparison; any other size that differs is a change without reading.
    {"recorded sizes",
     R"sh(for n in 1 2 3; do echo "content $n" > f$n; done
age
git add -A; old=$(echo 'CONTENT 0' | git hash-object -w --stdin)
forge f1 id $old f1 size 0 f2 size 0 f3 size +1
)sh",
     {}},
    // The work tree's path and a path below it that together pass PATH_MAX: git reaches them
    // relative to the work tree. "kept" is sent to a content comparison (recorded size 0), "edited"
    // keeps its size and time and differs only in content; "changed" grew.
    {"paths that pass PATH_MAX with the work tree's path",
     R"sh(name=$(head -c 248 /dev/zero | tr '\0' d); p=.; for i in $(seq -w 16); do p=$p/$i$name; done
f=$(head -c 60 /dev/zero | tr '\0' f); mkdir -p "$p"
printf 'one\n' > "$p/k$f"; printf 'two\n' > "$p/e$f"; printf 'six\n' > "$p/c$f"
age
git add -A; git commit -q -m base
printf 'TWO\n' > "$p/e$f"; touch -d @1700000000 "$p/e$f"; printf 'sixty\n' >> "$p/c$f"
forge "${p#./}/k$f" size 0 "${p#./}/e$f" size 0
)sh",
     {}},
};

TEST(working_tree_scan, agrees_with_git_status) {
    for (const status_case& c : status_cases) {
        SCOPED_TRACE(c.name);
        scan_fixture f;
        make_fixture(f, c.script);
        if (testing::Test::HasFatalFailure())
            return;
        const scan_output out = scan(f.work_tree);
        EXPECT_EQ(status_lines(out), expected_lines(f.git_lines, c.differences));
    }
}

object_id id_from(const std::string& hex) {
    return object_id_from_hex(hex.data(), hex.data() + 40);
}

// "name value" lines the script printed, such as ids to build submodule records from.
std::map<std::string, std::string> printed_values(const std::string& output) {
    std::map<std::string, std::string> values;
    std::istringstream in(output);
    std::string name, value;
    while (in >> name >> value)
        values[name] = value;
    return values;
}

file_stat stat_of(const std::string& path) {
    posix_file_system fs;
    file_stat stat;
    EXPECT_TRUE(fs.stat(path.c_str(), path.size(), stat)) << path;
    return stat;
}

const working_diff_entry* find_change(const scan_output& out, const std::string& path) {
    for (const working_diff_entry& change : out.changes)
        if (change.path == path)
            return &change;
    return nullptr;
}

// A submodule is compared by the commit its HEAD is at, which the reload finds and hands in; the
// walk never enters its folder. git calls a submodule replaced by a file a type change; the scan
// reports it deleted.
TEST(working_tree_scan, submodules_are_compared_by_their_head_commit) {
    scan_fixture f;
    make_fixture(f, R"sh(git init -q ../source
echo one > ../source/file; git -C ../source add file; git -C ../source commit -q -m one
echo two > ../source/file; git -C ../source commit -q -am two
head=$(git -C ../source rev-parse HEAD)
for s in moved still missing file-now unloaded; do git update-index --add --cacheinfo 160000,$head,$s; done
git commit -q -m submodules
cp -r ../source moved; cp -r ../source still; mkdir unloaded; echo f > file-now
git -C moved checkout -q HEAD~1; echo dirty > still/file; echo new > still/untracked
echo "moved $(git -C moved rev-parse HEAD)"; echo "still $(git -C still rev-parse HEAD)"; echo "recorded $head"
)sh");
    ASSERT_FALSE(HasFatalFailure());
    const auto ids = printed_values(f.output);
    auto submodule = [](const char* path, const std::string& head) {
        submodule_state state;
        state.name = path;
        state.path = path;
        if (!head.empty())
            state.head_id = id_from(head);
        return state;
    };
    const std::vector<submodule_state> submodules = {
        submodule("still", ids.at("still")), submodule("moved", ids.at("moved")),
        submodule("file-now", ids.at("still")), submodule("missing", ""), submodule("unloaded", "")};

    const scan_output out = scan(f.work_tree, submodules);
    EXPECT_EQ(status_lines(out), expected_lines(f.git_lines, {{"T file-now", "D file-now"}}));
    const working_diff_entry* moved = find_change(out, "moved");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->old_id, id_from(ids.at("recorded")));
    EXPECT_EQ(moved->new_id, id_from(ids.at("moved")));
    EXPECT_TRUE(moved->exists);
    EXPECT_EQ(moved->new_kind, working_kind_submodule);
    EXPECT_EQ(moved->old_mode, 0160000);
    EXPECT_EQ(moved->mtime, 0);
    EXPECT_EQ(moved->stat_hash, 0u);
    EXPECT_EQ(out.directories, std::vector<std::string>{}) << "no submodule folder is entered";

    // Without records (submodules the reload could not read) a checked-out submodule has not moved.
    EXPECT_EQ(status_lines(scan(f.work_tree)), (std::vector<std::string>{"D file-now", "D missing"}));
}

// Field by field, the records of an untracked file, a modification and a deletion; and how the
// times an index records decide.
TEST(working_tree_scan, records_carry_ids_times_kinds_and_encodings) {
    scan_fixture f;
    make_fixture(f, R"sh(mkdir sub
printf '*.txt text eol=crlf\n' > sub/.gitattributes
printf '*.u16 working-tree-encoding=UTF-16LE\n*.latin encoding=ISO-8859-1\n' > .gitattributes
printf 'hi\n' | iconv -f UTF-8 -t UTF-16LE > w.u16
echo gone > sub/gone.txt; echo one > whole-seconds; echo two > nanoseconds
touch -d @1700000000.5 whole-seconds nanoseconds
git add -A; git commit -q -m base
printf 'hello\n' | iconv -f UTF-8 -t UTF-16LE > w.u16; rm sub/gone.txt
echo new > sub/new.txt; echo new > new.latin; printf '#!/bin/sh\n' > run.sh; chmod +x run.sh; ln -s w.u16 link
old=$(echo ONE | git hash-object -w --stdin)
forge whole-seconds id $old whole-seconds mtime_nsec 0 whole-seconds ctime_nsec 0
forge nanoseconds id $old nanoseconds mtime_nsec +1
echo "w.u16 $(git rev-parse :w.u16)"; echo "gone $(git rev-parse HEAD:sub/gone.txt)"
)sh");
    ASSERT_FALSE(HasFatalFailure());
    const auto ids = printed_values(f.output);
    const scan_output out = scan(f.work_tree);

    std::vector<std::string> paths;
    for (const working_diff_entry& change : out.changes)
        paths.push_back(change.path);
    // An index without nanoseconds is compared in whole seconds (the stat agrees, the edit is not
    // seen, as git does not see it); with nanoseconds recorded one of them is a difference.
    EXPECT_EQ(paths, (std::vector<std::string>{"link", "nanoseconds", "new.latin", "run.sh", "sub/gone.txt",
                                               "sub/new.txt", "w.u16"}));

    const working_diff_entry* added = find_change(out, "sub/new.txt");
    ASSERT_TRUE(added);
    const file_stat added_stat = stat_of(f.work_tree + "/sub/new.txt");
    EXPECT_TRUE(added->untracked());
    EXPECT_TRUE(added->exists);
    EXPECT_TRUE(object_id_is_zero(added->new_id));
    EXPECT_EQ(added->mtime, added_stat.mtime);
    EXPECT_EQ(added->stat_hash, stat_digest(added_stat));
    EXPECT_EQ(added->new_kind, working_kind_file);
    EXPECT_EQ(added->old_mode, 0);
    EXPECT_EQ(added->old_encoding, encoding_utf8);
    EXPECT_EQ(added->new_encoding, encoding_utf8);
    EXPECT_EQ(added->newline_normalisation, static_cast<uint8_t>(newline_normalisation::text_set))
        << "the folder's .gitattributes counts in the same scan";
    EXPECT_EQ(added->eol_style, static_cast<uint8_t>(eol_style::crlf));

    EXPECT_EQ(find_change(out, "run.sh")->new_kind, working_kind_executable);
    EXPECT_EQ(find_change(out, "link")->new_kind, working_kind_symlink);
    const working_diff_entry* latin = find_change(out, "new.latin");
    EXPECT_EQ(latin->old_encoding, encoding_from_alias("ISO-8859-1"));
    EXPECT_EQ(latin->new_encoding, encoding_from_alias("ISO-8859-1"));

    const working_diff_entry* modified = find_change(out, "w.u16");
    ASSERT_TRUE(modified);
    const file_stat modified_stat = stat_of(f.work_tree + "/w.u16");
    EXPECT_EQ(modified->old_id, id_from(ids.at("w.u16")));
    EXPECT_TRUE(object_id_is_zero(modified->new_id));
    EXPECT_TRUE(modified->exists);
    EXPECT_EQ(modified->old_encoding, encoding_utf8) << "the index holds the UTF-8 form";
    EXPECT_EQ(modified->new_encoding, encoding_utf16_le);
    EXPECT_EQ(modified->mtime, modified_stat.mtime);
    EXPECT_EQ(modified->stat_hash, stat_digest(modified_stat));
    EXPECT_EQ(modified->new_kind, working_kind_file);
    EXPECT_EQ(modified->old_mode, 0100644);

    const working_diff_entry* deleted = find_change(out, "sub/gone.txt");
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->old_id, id_from(ids.at("gone")));
    EXPECT_FALSE(deleted->exists);
    EXPECT_EQ(deleted->mtime, 0);
    EXPECT_EQ(deleted->stat_hash, 0u);
    EXPECT_EQ(deleted->new_kind, working_kind_file);
    EXPECT_EQ(deleted->old_mode, 0100644);
    EXPECT_EQ(deleted->old_encoding, encoding_utf8);
    EXPECT_EQ(deleted->newline_normalisation, static_cast<uint8_t>(newline_normalisation::none));
    EXPECT_EQ(deleted->eol_style, static_cast<uint8_t>(eol_style::native));
}

// Conflicted paths never become changes; their records get the working file's stat digest (none
// when the file is gone) and the path's encoding and line-end attributes.
TEST(working_tree_scan, completes_the_records_of_conflicted_paths) {
    scan_fixture f;
    make_fixture(f, R"(printf 'both text eol=crlf\n' > .gitattributes
echo base > both; echo base > gone; echo base > clean-file
git add -A; git commit -q -m base
git checkout -q -b theirs; echo theirs > both; echo theirs > gone; git commit -q -am theirs
git checkout -q main; echo ours > both; echo ours > gone; git commit -q -am ours
git merge -q theirs >/dev/null 2>&1 || true
rm gone
)");
    ASSERT_FALSE(HasFatalFailure());
    const scan_output out = scan(f.work_tree);
    EXPECT_EQ(status_lines(out), std::vector<std::string>{});
    ASSERT_EQ(out.unmerged.size(), 2u);
    const unmerged_file& both = out.unmerged[0];
    EXPECT_EQ(both.path, "both");
    EXPECT_EQ(both.stat_hash, stat_digest(stat_of(f.work_tree + "/both")));
    EXPECT_EQ(both.encoding, static_cast<uint32_t>(encoding_utf8));
    EXPECT_EQ(both.newline_normalisation, static_cast<uint8_t>(newline_normalisation::text_set));
    EXPECT_EQ(both.eol_style, static_cast<uint8_t>(eol_style::crlf));
    EXPECT_EQ(out.unmerged[1].path, "gone");
    EXPECT_EQ(out.unmerged[1].stat_hash, 0u);
}

// The folders the walk entered, in path order ("a-z" sorts before "a", as if each ended in '/'),
// and the ignored paths: collapsed folders with their '/', ".git" entries without it, keys
// lower-cased under core.ignorecase.
TEST(working_tree_scan, lists_entered_folders_and_ignored_paths) {
    scan_fixture f;
    make_fixture(f, R"(printf 'build/\n*.log\nkept/\n' > .gitignore
mkdir -p a/b a-z kept/deeper build/x was-file-holder untracked/inner
echo t > a/b/t; echo k > kept/t; echo w > was-file; echo s > a-z/s
git add -A; git add -f kept/t; git commit -q -m base
rm was-file; mkdir was-file; echo inner > was-file/inner
echo l > a/x.log; echo u > kept/u; echo d > kept/deeper/d; echo b > build/x/b; echo u > untracked/inner/u
git init -q nested; echo n > nested/n
mkdir -p with-tracked; echo t > with-tracked/t; git add with-tracked/t; git init -q with-tracked
)");
    ASSERT_FALSE(HasFatalFailure());
    const scan_output out = scan(f.work_tree);
    EXPECT_EQ(out.directories,
              (std::vector<std::string>{"a-z", "a", "a/b", "kept", "untracked", "untracked/inner",
                                        "was-file-holder", "with-tracked"}));
    EXPECT_EQ(out.ignored_directories,
              (std::vector<std::string>{".git", "build/", "kept/deeper/", "with-tracked/.git"}));
    EXPECT_EQ(out.ignored_files, (std::vector<std::string>{"a/x.log", "kept/u"}));
    EXPECT_EQ(status_lines(out), expected_lines(f.git_lines, {{"? was-file/inner", ""}}));

    scan_fixture folded;
    make_fixture(folded, R"(git config core.ignorecase true
printf 'build/\n*.log\n' > .gitignore; mkdir -p Build Logs; echo b > Build/b; echo l > Logs/A.LOG
)");
    ASSERT_FALSE(HasFatalFailure());
    const scan_output folded_out = scan(folded.work_tree);
    EXPECT_EQ(folded_out.ignored_directories, (std::vector<std::string>{".git", "build/"}));
    EXPECT_EQ(folded_out.ignored_files, (std::vector<std::string>{"logs/a.log"}));
    EXPECT_EQ(folded_out.directories, std::vector<std::string>{"Logs"});
}

TEST(working_tree_scan, stat_digest_is_the_xxhash64_avalanche) {
    // XXH64 of no bytes with seed 0 is the avalanche of PRIME64_5: the published empty-input value.
    EXPECT_EQ(stat_digest(0x27D4EB2F165667C5ULL, 0, 0), 0xEF46DB3751D8E999ULL);
    EXPECT_EQ(stat_digest(0, 0x27D4EB2F165667C5LL, 0), 0xEF46DB3751D8E999ULL);
    EXPECT_EQ(stat_digest(0, 0, 0x27D4EB2F165667C5ULL), 0xEF46DB3751D8E999ULL);
    EXPECT_EQ(stat_digest(0, 0, 0), 0u);
    EXPECT_EQ(stat_digest(5, 5, 0), 0u) << "equal words cancel";
}

} // namespace
