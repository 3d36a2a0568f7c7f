// Splitting names into folder rows and the order of the working-directory lists: a wrong parent or
// count shows files under the wrong folder, a wrong item acts on another file.
#include "corvane/browse/contents/file_tree_entries.h"

#include "contents_fixture.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

using namespace contents_test;

namespace {

// Checks the flat lists that stand for trees: rows in pre-order, where a folder comes before what
// it holds, parent is a row index and descendant_count covers the rows below. Names go through
// build_path_tree or build_file_tree_entries, and expect_rows compares the result field by field
// with the expected rows. A parent of -1 is the top level, and an item of -1 marks a folder row,
// which stands for no input record. Staged records are sorted on the way, the other lists keep
// their input order.
struct expected_row {
    std::string path;
    std::string name;
    int32_t parent;
    int32_t descendant_count;
    int32_t item;
};

struct branch {
    substring name; // first member, as the side bar's items have it
    int32_t ahead = 0;
};

// Serves both kinds of entry: path is turned into a substring first, as one kind views its text
// and the other owns it.
template <typename entry_type>
void expect_rows(const std::vector<entry_type>& entries, const std::vector<expected_row>& expected) {
    // Ends this function on a wrong count, so the loop does not index past the shorter list; the
    // calling test goes on.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + " " + expected[i].path);
        EXPECT_EQ(substring(entries[i].path).to_string(), expected[i].path);
        EXPECT_EQ(entries[i].name().to_string(), expected[i].name);
        EXPECT_EQ(entries[i].parent, expected[i].parent);
        EXPECT_EQ(entries[i].descendant_count, expected[i].descendant_count);
        EXPECT_EQ(entries[i].item, expected[i].item);
    }
}

// The branches view the strings in names, and so do the rows built from them. The caller has to
// keep the vector alive as long as the rows; passing a temporary would leave them pointing at
// freed text.
std::vector<branch> branches(const std::vector<std::string>& names) {
    std::vector<branch> out;
    for (const std::string& name : names)
        out.push_back({substring(name)});
    return out;
}

TEST(build_path_tree, splits_branch_names_into_shared_folders) {
    const std::vector<std::string> names = {"feature/login/form", "feature/login/api", "feature/search",
                                            "main", "release/2.0"};
    // "feature/" counts four rows below it: login, its two files and search. "release/" is row 6,
    // which is the parent of "release/2.0", while that row's item is 4, its place among the names.
    const std::vector<location_tree_entry> rows = build_path_tree(branches(names), false);
    expect_rows(rows, {
                          {"feature/", "feature", -1, 4, -1},
                          {"feature/login/", "login", 0, 2, -1},
                          {"feature/login/form", "form", 1, 0, 0},
                          {"feature/login/api", "api", 1, 0, 1},
                          {"feature/search", "search", 0, 0, 2},
                          {"main", "main", -1, 0, 3},
                          {"release/", "release", -1, 1, -1},
                          {"release/2.0", "2.0", 6, 0, 4},
                      });
    // The rows view the items' own text.
    EXPECT_EQ(rows[2].path.begin, names[0].data());
    // A folder row has no text of its own either: it is the first 14 characters of
    // "feature/login/form", the name that opened it.
    EXPECT_EQ(rows[1].path.begin, names[0].data());
}

TEST(build_path_tree, shares_folders_only_between_consecutive_names) {
    const std::vector<std::string> names = {"a/x", "b/y", "a/z", "a/z/"};
    // "b/y" closes the first "a/", so "a/z" opens a second one at row 4, and "a/x" is not counted
    // there. Names that should share a folder must therefore arrive next to each other.
    expect_rows(build_path_tree(branches(names), false), {
                                                             {"a/", "a", -1, 1, -1},
                                                             {"a/x", "x", 0, 0, 0},
                                                             {"b/", "b", -1, 1, -1},
                                                             {"b/y", "y", 2, 0, 1},
                                                             {"a/", "a", -1, 2, -1},
                                                             {"a/z", "z", 4, 0, 2},
                                                             // Ends with '/': folders only, and "z"
                                                             // the file is no folder to share.
                                                             {"a/z/", "z", 4, 0, -1},
                                                         });
}

TEST(build_path_tree, a_deeper_name_closes_folders_it_leaves) {
    const std::vector<std::string> names = {"a/b/c", "a/d", "e"};
    // "a/d" leaves "a/b/" but stays in "a/", which so counts b, c and d. "e" leaves "a/" as well
    // and returns to the top level.
    expect_rows(build_path_tree(branches(names), false), {
                                                             {"a/", "a", -1, 3, -1},
                                                             {"a/b/", "b", 0, 1, -1},
                                                             {"a/b/c", "c", 1, 0, 0},
                                                             {"a/d", "d", 0, 0, 1},
                                                             {"e", "e", -1, 0, 2},
                                                         });
}

TEST(build_path_tree, flat_keeps_whole_names) {
    const std::vector<std::string> names = {"origin/main", "origin/dev", "tag"};
    // With the flag set there are no folder rows: the name is the whole path and the parent is -1,
    // even for two names that begin with "origin/".
    expect_rows(build_path_tree(branches(names), true), {
                                                            {"origin/main", "origin/main", -1, 0, 0},
                                                            {"origin/dev", "origin/dev", -1, 0, 1},
                                                            {"tag", "tag", -1, 0, 2},
                                                        });
}

TEST(build_file_tree_entries, staged_paths_sort_by_bytes_with_a_prefix_first) {
    // "é" is above every ASCII byte when bytes compare unsigned.
    const std::vector<ostrel::diff_summary_entry> records = {
        change("b"), change("a"), change("a/b"), change("\xc3\xa9"), change("a-b", "A"), change("b")};
    // The record with two paths sorts and shows under its new one, "A", and keeps item 4. The two
    // "b" records compare equal and stay in input order, 0 before 5.
    expect_rows(build_file_tree_entries(records, true), {
                                                            {"A", "A", -1, 0, 4},
                                                            {"a", "a", -1, 0, 1},
                                                            {"a/b", "a/b", -1, 0, 2},
                                                            {"b", "b", -1, 0, 0},
                                                            {"b", "b", -1, 0, 5},
                                                            {"\xc3\xa9", "\xc3\xa9", -1, 0, 3},
                                                        });
}

TEST(build_file_tree_entries, staged_order_is_the_order_git_lists_the_index) {
    test_support::git_repository repository;
    // The characters after "a" are neighbours in byte order: '-', '.', '/', '0'. So the list
    // should read A, a-b, a.c, a/b, a/b c/d, a0, b and last the non-ASCII name; comparing by
    // folders or ignoring case would give another order.
    const std::vector<std::string> paths = {"b", "a.c", "a/b", "a-b", "A", "a0", "\xc3\xa9", "a/b c/d"};
    for (const std::string& path : paths)
        repository.write(path, "x\n");
    repository.git({"add", "-A"});
    // Without quotepath=false git prints the non-ASCII name in quotes with octal escapes, which
    // would not equal the entry's path.
    const std::string listed =
        repository.git({"-c", "core.quotepath=false", "diff", "--cached", "--name-only"});

    std::vector<ostrel::diff_summary_entry> records;
    // The records go in backwards, so input order alone does not give git's order.
    for (auto path = paths.rbegin(); path != paths.rend(); ++path)
        records.push_back(change(*path));
    std::string built;
    for (const file_tree_entry& entry : build_file_tree_entries(records, true))
        built += entry.path + "\n";
    EXPECT_EQ(built, listed);
}

TEST(build_file_tree_entries, working_lists_keep_input_order) {
    expect_rows(build_file_tree_entries(working_files({"z", "a/b"}), true), {
                                                                                {"z", "z", -1, 0, 0},
                                                                                {"a/b", "a/b", -1, 0, 1},
                                                                            });
    // Without the flag "y/1" gets a folder row, so "x" is at row 2 but still has item 1. An action
    // on a row has to use the item, not the row's index.
    expect_rows(build_file_tree_entries(unmerged_files({"y/1", "x"}), false), {
                                                                                  {"y/", "y", -1, 1, -1},
                                                                                  {"y/1", "1", 0, 0, 0},
                                                                                  {"x", "x", -1, 0, 1},
                                                                              });
}

} // namespace
