// Tree comparison on repositories git made: predicates, the find-by-path walk, and HEAD against
// the index with intent-to-add, unmerged and non-ASCII paths. Tree against tree is compared
// with git itself through repo_probe diff-tree.
#include "ostrel/diff/tree_diff.h"

#include "core/memory/memory_arena.h"
#include "ostrel/index/index.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/layout/repository_files.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/object_store.h"
#include "support/git_fixture.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

using namespace ostrel;
using test_support::git_repository;

namespace {

// Opens the objects of a git directory for reading. The directory is listed once, in the
// constructor, so tests create this after the git commands whose objects they want to read. As
// store is given a pointer to fs, fs must stay declared first to outlive it.
struct repository_store {
    posix_file_system fs;
    memory_arena arena{4096, 65536};
    SP<object_store> store = make_sp<object_store>(&fs);

    explicit repository_store(const std::string& git_dir) {
        object_directory directory{git_dir, {}};
        std::vector<substring> folders;
        // The listing fills directory.files, which scan_packs then receives as part of the
        // directory, so this call must come first.
        list_repository_tree(fs, directory.path, directory.files, folders, arena);
        store->scan_packs({directory});
    }
};

// Reads exactly 40 characters. The line feed that ends git's output is ignored, but a shorter
// string would be read past its end.
object_id id_of(const std::string& hex) {
    return object_id_from_hex(hex.data(), hex.data() + 40);
}

// Both paths are printed as the entry holds them, which shows how the comparisons differ: tree
// against tree repeats the path of an added file, "A top|top", while tree against index leaves the
// missing side empty, "A |top".
std::vector<std::string> describe(const std::vector<diff_summary_entry>& entries) {
    std::vector<std::string> out;
    for (const diff_summary_entry& e : entries)
        out.push_back(std::string(1, e.status_letter()) + " " + e.old_path + "|" + e.new_path);
    return out;
}

} // namespace

// The second commit changes a/b.txt and a/skip/x and adds a/link, leaving top alone. These three
// changes serve every check below: the filtered comparison drops one, and the comparison with the
// first parent reports all of them.
TEST(tree_diff, predicate_find_path_and_first_parent) {
    git_repository repository;
    repository.write("a/b.txt", "one\n");
    repository.write("a/skip/x", "x\n");
    repository.write("top", "top\n");
    repository.commit_all("first");
    std::filesystem::create_symlink("b.txt", repository / "a/link");
    repository.write("a/b.txt", "two\n");
    repository.write("a/skip/x", "y\n");
    repository.commit_all("second");
    repository_store opened(repository / ".git");
    const object_id head = id_of(repository.git({"rev-parse", "HEAD"}));
    const object_id root_commit = id_of(repository.git({"rev-parse", "HEAD~1"}));
    const std::string old_tree = repository.git({"rev-parse", "HEAD~1^{tree}"});
    const std::string new_tree = repository.git({"rev-parse", "HEAD^{tree}"});

    inline_buffer path;
    std::vector<diff_summary_entry> out;
    const uint8_t never = 0;
    // The predicate gets the folder prefix with its slash and the entry of either side. One side
    // may be null, as the old one is for a/link, so the name is taken from whichever exists.
    // Returning false for the folder a/skip also leaves out the files below it.
    const diff_entry_predicate skip_dir = [](substring prefix, const tree_entry* a, const tree_entry* b) {
        const tree_entry* e = a ? a : b;
        return !(prefix == substring("a/") && e->name_view() == substring("skip"));
    };
    ASSERT_TRUE(diff_trees(*opened.store, nullptr, nullptr, path, id_of(old_tree), id_of(new_tree), skip_dir,
                           &never, out)
                    .ok());
    EXPECT_EQ(describe(out), (std::vector<std::string>{"M a/b.txt|a/b.txt", "A a/link|a/link"}));
    // The walk uses the buffer for the current path and must hand it back empty, because
    // list_tree_as_added gets the same buffer below and would otherwise start from a wrong prefix.
    EXPECT_EQ(path.size(), 0u);

    auto first_parent = diff_commit_to_first_parent(*opened.store, nullptr, nullptr, head);
    ASSERT_TRUE(first_parent.ok());
    EXPECT_EQ(first_parent.value().size(), 3u);
    // A commit without a parent succeeds with an empty list; its files are not reported as
    // additions.
    auto root = diff_commit_to_first_parent(*opened.store, nullptr, nullptr, root_commit);
    ASSERT_TRUE(root.ok());
    EXPECT_TRUE(root.value().empty());
    // Forty times 'a' is a well-formed id that names no object here, so the failure comes from the
    // lookup and not from the parsing.
    auto missing = diff_commit_to_first_parent(*opened.store, nullptr, nullptr, id_of(std::string(40, 'a')));
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, error_kind::not_found);
    // Cleared so that the list checked next holds the entries of the next call alone.
    out.clear();
    ASSERT_TRUE(list_tree_as_added(*opened.store, nullptr, nullptr, path, id_of(old_tree), &never, out).ok());
    EXPECT_EQ(describe(out),
              (std::vector<std::string>{"A a/b.txt|a/b.txt", "A a/skip/x|a/skip/x", "A top|top"}));

    // Only regular files are found. The symlink a/link and the folder a exist but give the zero
    // id, as do the missing name and top/x, whose parent is a file. None of these is an error: the
    // result is ok in every row.
    const struct {
        const char* path;
        bool found;
    } lookups[] = {{"a/b.txt", true}, {"top", true},     {"a/link", false}, {"a", false},
                   {"top/x", false},  {"a/nope", false}, {"a/skip/x", true}};
    for (const auto& lookup : lookups) {
        // The id is made anew for each lookup, so no row depends on what an earlier walk did with
        // it.
        object_id tree = id_of(new_tree);
        const result<object_id> walked = find_path_in_tree(*opened.store, nullptr, lookup.path, tree, &never);
        ASSERT_TRUE(walked.ok()) << lookup.path;
        const object_id found = walked.value();
        EXPECT_EQ(!object_id_is_zero(found), lookup.found) << lookup.path;
        if (lookup.found) {
            // git resolves the same path on its own. Its output ends in a line feed, hence the cut
            // to 40 digits.
            EXPECT_EQ(to_hex(found),
                      repository.git({"rev-parse", std::string("HEAD:") + lookup.path}).substr(0, 40));
        }
    }
}

// Each file stands for one state: kept and z/deep/file are unchanged, gone is dropped from the
// index, changed is staged again, later is added with intent only, and conflict is unmerged.
TEST(tree_diff, head_against_index) {
    git_repository repository;
    repository.write("z/deep/file", "z\n");
    repository.write("kept", "k\n");
    repository.write("gone", "g\n");
    repository.write("changed", "c\n");
    repository.write("conflict", "base\n");
    repository.commit_all("first");
    const std::string tree = repository.git({"rev-parse", "HEAD^{tree}"});
    // With --cached the file stays on disk and only its index entry goes, so the D below can come
    // from the index alone.
    repository.git({"rm", "-q", "--cached", "gone"});
    repository.write("changed", "c2\n");
    repository.write("caf\xc3\xa9", "new\n");
    repository.write("later", "later\n");
    repository.write("a-new/x", "x\n");
    repository.git({"add", "changed", "caf\xc3\xa9", "a-new/x"});
    // Intent-to-add records the path without staging content. The file must not show up as an
    // addition in either list below.
    repository.git({"add", "-N", "later"});
    // An unmerged path: stages 1 to 3, no stage 0.
    const std::string blob = repository.git({"rev-parse", "HEAD:conflict"}).substr(0, 40);
    // The line with mode 0 removes the stage 0 entry; the next three add stages 1 to 3 with the
    // blob HEAD has.
    repository.git({"update-index", "--index-info"},
                   "0 0000000000000000000000000000000000000000\tconflict\n100644 " + blob +
                       " 1\tconflict\n100644 " + blob + " 2\tconflict\n100644 " + blob + " 3\tconflict\n");

    // The index is read only now, after the last git command that changes it, so that the table
    // holds every state set up above.
    posix_file_system fs;
    auto file = open_index(fs, repository / ".git");
    ASSERT_TRUE(file.ok());
    index_table table;
    ASSERT_TRUE(load_index_entries(file.value(), nullptr, table).ok());
    repository_store opened(repository / ".git");
    std::vector<diff_summary_entry> out;
    ASSERT_TRUE(diff_tree_to_index(out, *opened.store, nullptr, nullptr, table.by_name, id_of(tree)).ok());
    // Neither later nor conflict is listed. For conflict this means that a path with no stage 0 is
    // not mistaken for a deletion. The order is that of the path bytes, which puts "caf" before
    // "cha".
    EXPECT_EQ(describe(out),
              (std::vector<std::string>{"A |a-new/x", "A |caf\xc3\xa9", "M changed|changed", "D gone|"}));
    // An unborn branch (the zero id) has every staged file as an addition.
    out.clear();
    ASSERT_TRUE(diff_tree_to_index(out, *opened.store, nullptr, nullptr, table.by_name, object_id()).ok());
    // Against no tree at all kept and z/deep/file become additions too, while later and conflict
    // stay out as before.
    EXPECT_EQ(describe(out), (std::vector<std::string>{"A |a-new/x", "A |caf\xc3\xa9", "A |changed",
                                                       "A |kept", "A |z/deep/file"}));
    // A HEAD tree that cannot be read is an error, never a list of additions.
    out.clear();
    auto unreadable =
        diff_tree_to_index(out, *opened.store, nullptr, nullptr, table.by_name, id_of(std::string(40, 'b')));
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.error().kind, error_kind::not_found);
    // The failed call must not leave some entries behind that a caller could take for a short list
    // of changes.
    EXPECT_TRUE(out.empty());
}

// A subtree whose object is damaged ends the comparison with the store's error: reading it as
// empty would list every file below it as added or deleted.
TEST(tree_diff, a_damaged_tree_is_an_error_not_a_list_of_changes) {
    git_repository repository;
    repository.write("dir/a.txt", "a\n");
    repository.write("dir/b.txt", "b\n");
    repository.write("top", "1\n");
    repository.commit_all("first");
    const std::string old_tree = repository.git({"rev-parse", "HEAD^{tree}"}).substr(0, 40);
    const std::string old_dir = repository.git({"rev-parse", "HEAD:dir"}).substr(0, 40);
    // The change in dir gives the folder a new tree id, so the comparison cannot skip it as equal
    // and has to read the old, damaged tree.
    repository.write("dir/a.txt", "changed\n");
    repository.write("top", "2\n");
    repository.commit_all("second");
    const std::string new_tree = repository.git({"rev-parse", "HEAD^{tree}"}).substr(0, 40);

    // git stores a loose object under the first two digits of its id as the folder and the other
    // 38 as the file name.
    const std::string path = repository / (".git/objects/" + old_dir.substr(0, 2) + "/" + old_dir.substr(2));
    std::string bytes = test_support::read_file(path);
    // A zlib stream ends in a checksum of four bytes, so taking off six also cuts into the
    // compressed data before it.
    bytes.resize(bytes.size() - 6); // cut inside the stream
    // git makes its object files read-only, so they must be made writable before the shortened
    // bytes can replace them.
    chmod(path.c_str(), 0644);
    test_support::write_file(path, bytes);

    // Opened after the damage, so the store cannot have read the whole object before.
    repository_store opened(repository / ".git");
    inline_buffer path_buffer;
    std::vector<diff_summary_entry> out;
    const uint8_t never = 0;
    const auto compared = diff_trees(*opened.store, nullptr, nullptr, path_buffer, id_of(old_tree),
                                     id_of(new_tree), diff_entry_predicate(), &never, out);
    ASSERT_FALSE(compared.ok());
    EXPECT_EQ(compared.error().kind, error_kind::truncated);
    // The message names the object as well as the file it was read from, which here is the loose
    // object's path.
    EXPECT_EQ(compared.error().message, "Unable to read object (object " + old_dir + " in " + path + ")");

    out.clear();
    object_id tree = id_of(old_tree);
    // The path leads through the damaged folder, so the walk must fail. An ok result with the zero
    // id would claim that the file is not in the tree.
    const auto found = find_path_in_tree(*opened.store, nullptr, "dir/a.txt", tree, &never);
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error().kind, error_kind::truncated);
    EXPECT_FALSE(
        list_tree_as_added(*opened.store, nullptr, nullptr, path_buffer, id_of(old_tree), &never, out).ok());
}

namespace {

// The staged changes with and without the index's cached trees, and the folders trusted.
struct staged_comparison {
    // Filled by two runs of diff_tree_to_index on the same index and HEAD tree. Skipping folders
    // may only save work, so the two lists must be equal.
    std::vector<std::string> with_cache;
    std::vector<std::string> without_cache;
    std::vector<std::string> cached_folders; // sorted
};

// Reads the repository's index, checks each cached tree against the one git writes for that
// folder, then compares HEAD with the index twice, once with the cached trees and once without.
staged_comparison compare_staged(const git_repository& repository) {
    staged_comparison result;
    posix_file_system fs;
    auto file = open_index(fs, repository / ".git");
    EXPECT_TRUE(file.ok());
    // The ASSERT macros of GoogleTest need a function that returns void, so the failure is
    // recorded above and the function leaves by hand before it uses the file.
    if (!file.ok())
        return result;
    index_table table;
    EXPECT_TRUE(load_index_entries(file.value(), nullptr, table).ok());
    // A trusted record must name the tree git makes of that folder's entries now. git writes the
    // trees it makes back into the index, so it works on a copy.
    std::filesystem::copy_file(repository / ".git/index", repository / ".git/index.copy",
                               std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> environment = test_support::git_environment();
    // git takes the index named here in place of .git/index, so write-tree cannot rewrite the
    // records that the caller's next step starts from.
    environment.push_back("GIT_INDEX_FILE=" + (repository / ".git/index.copy"));
    for (const auto& [folder, id] : table.cached_trees) {
        result.cached_folders.push_back(folder);
        std::vector<std::string> command = {"git", "write-tree"};
        // The empty name is the root folder, for which write-tree needs no prefix. For "a/deep"
        // the argument is --prefix=a/deep/ and git prints the id of that subtree only.
        if (!folder.empty())
            command.push_back("--prefix=" + folder + "/");
        const test_support::command_output written =
            test_support::run_command(command, repository.path(), "", environment);
        EXPECT_EQ(to_hex(id), written.out.substr(0, 40)) << "folder '" << folder << "' " << written.err;
    }
    // Sorted so that the expected lists do not depend on the order in which the table yields its
    // folders.
    std::sort(result.cached_folders.begin(), result.cached_folders.end());
    repository_store opened(repository / ".git");
    const object_id head = id_of(repository.git({"rev-parse", "HEAD^{tree}"}));
    std::vector<diff_summary_entry> out;
    // The last argument hands over the cached trees. The second call below leaves it out and has
    // to compare every folder's entries.
    EXPECT_TRUE(
        diff_tree_to_index(out, *opened.store, nullptr, nullptr, table.by_name, head, &table.cached_trees)
            .ok());
    result.with_cache = describe(out);
    out.clear();
    EXPECT_TRUE(diff_tree_to_index(out, *opened.store, nullptr, nullptr, table.by_name, head).ok());
    result.without_cache = describe(out);
    return result;
}

// git's own list of staged paths, as describe() spells them.
std::vector<std::string> git_staged(const git_repository& repository) {
    std::vector<std::string> out;
    // With -z the paths come unquoted, and the letter and the path each end in a zero byte.
    // Renames are off because a rename would carry two paths and break the pairs read below.
    const std::string listed = repository.git({"diff", "--cached", "--no-renames", "--name-status", "-z"});
    std::vector<std::string> fields;
    // For "A\0x\0" the first turn takes "A" and moves to 2, the second takes "x" and moves to 4,
    // the size, which ends the loop. A last field without its zero byte is taken up to the end.
    for (size_t at = 0; at < listed.size();) {
        const size_t end = listed.find('\0', at);
        fields.push_back(listed.substr(at, end - at));
        at = end == std::string::npos ? listed.size() : end + 1;
    }
    // Fields go in pairs of letter and path; the test on i + 1 drops a letter that has no path
    // after it.
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        const char letter = fields[i][0];
        const std::string& path = fields[i + 1];
        // An addition has no old path and a deletion no new one, which matches what describe()
        // prints for entries from diff_tree_to_index.
        out.push_back(std::string(1, letter) + " " + (letter == 'A' ? "" : path) + "|" +
                      (letter == 'D' ? "" : path));
    }
    return out;
}

} // namespace

// The index records the trees of its folders after a commit and invalidates those a later change
// touches; the comparison may skip only folders whose record is valid and equals HEAD's tree.
TEST(tree_diff, head_against_index_trusts_only_valid_cached_trees) {
    // The folders a and b each have a subfolder, which shows that a change deep down invalidates
    // every folder above it, while c, apart from both, keeps its record.
    git_repository repository;
    for (const char* path : {"top", "a/one", "a/two", "a/deep/x", "b/one", "b/deep/y", "c/z"})
        repository.write(path, std::string(path) + "\n");
    repository.commit_all("first");
    // Kept for the step that reads this commit's tree back into the index after HEAD has moved on.
    const std::string first = repository.git({"rev-parse", "HEAD"}).substr(0, 40);

    struct step {
        const char* what;
        std::vector<std::vector<std::string>> commands;
        std::vector<std::string> expected_cached; // folders still trusted afterwards
    };
    // The steps build on each other, so their order matters. Adding a/deep/new drops a/deep, a and
    // the root; removing b/deep/y then drops b/deep and b, leaving c. The second commit records
    // all folders again, without b/deep, which has lost its only file. After read-tree all records
    // are valid, yet a and b differ from HEAD, so validity alone must not let a folder be skipped.
    const std::vector<step> steps = {
        {"just committed", {}, {"", "a", "a/deep", "b", "b/deep", "c"}},
        {"a file added in a subfolder", {{"add", "a/deep/new"}}, {"b", "b/deep", "c"}},
        {"a file removed", {{"rm", "-q", "--cached", "b/deep/y"}}, {"c"}},
        {"committed again", {{"commit", "-q", "-m", "second"}}, {"", "a", "a/deep", "b", "c"}},
        {"the index read from the first commit",
         {{"read-tree", first}},
         {"", "a", "a/deep", "b", "b/deep", "c"}},
        {"a folder staged back", {{"reset", "-q", "HEAD", "--", "a"}}, {"b", "b/deep", "c"}},
        {"a file changed in a folder whose record is then rewritten",
         {{"add", "c/z"}, {"write-tree"}},
         {"", "a", "a/deep", "b", "b/deep", "c"}},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        // The files to write are chosen by the step's text, so a changed text in the table needs
        // the same change here. The write has to come before the commands, as the add needs the
        // file.
        if (std::string(s.what) == "a file added in a subfolder")
            repository.write("a/deep/new", "new\n");
        if (std::string(s.what) == "a file changed in a folder whose record is then rewritten")
            repository.write("c/z", "changed\n");
        for (const auto& command : s.commands)
            repository.git(command);
        const staged_comparison compared = compare_staged(repository);
        EXPECT_EQ(compared.cached_folders, s.expected_cached);
        EXPECT_EQ(compared.with_cache, compared.without_cache);
        // The lists with and without cached trees could agree and both be wrong, so git's own list
        // decides. After the last step it holds the added b/deep/y and the modified c/z, though
        // every folder has a valid record.
        EXPECT_EQ(compared.with_cache, git_staged(repository));
    }
}
