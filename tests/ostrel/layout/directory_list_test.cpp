// Directory list order, prefixed lists, submodule order and the listing index.
#include "ostrel/layout/directory_list.h"

#include <gtest/gtest.h>

#include <string>

using namespace ostrel;

namespace {

// Keeps the order of the arguments and sorts nothing, so each test decides in which order the
// atoms start out.
std::vector<const atom*> interned(atom_table& table, std::initializer_list<const char*> paths) {
    std::vector<const atom*> out;
    for (const char* p : paths)
        out.push_back(table.intern(substring(p)));
    return out;
}

std::string joined(const std::vector<const atom*>& paths) {
    std::string out;
    for (const atom* a : paths)
        out += (out.empty() ? "" : ",") + a->text().to_string();
    return out;
}

} // namespace

TEST(directory_list, sorts_in_git_tree_order) {
    atom_table table;
    auto paths = interned(table, {"a0", "a/b", "a", "a.b", "a-b"});
    sort_in_path_order(paths);
    // A path sorts as if it ended in "/". '-' (0x2d) and '.' (0x2e) come before '/' (0x2f), and
    // '0' (0x30) after it, so "a" lands between "a.b" and "a0", directly before its child "a/b".
    EXPECT_EQ(joined(paths), "a-b,a.b,a,a/b,a0");

    struct test_case {
        const char* a;
        const char* b;
        int32_t sign;
    };
    // "\xff" must sort after "a", which holds only if bytes compare as unsigned. The empty path
    // counts as "/", so it precedes "a".
    const test_case cases[] = {
        {"a", "a", 0}, {"a", "a/b", -1}, {"a/b", "a0", -1}, {"a.b", "a", -1},
        {"", "a", -1}, {"ab", "a", 1},   {"\xff", "a", 1},  {"a-b", "a/", -1},
    };
    for (const test_case& c : cases) {
        const int32_t order = path_order(substring(c.a), substring(c.b));
        // Reduces the result to -1, 0 or 1, since only the sign of path_order matters here.
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a << " vs " << c.b;
        const int32_t reverse = path_order(substring(c.b), substring(c.a));
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.b << " vs " << c.a;
    }
    std::vector<const atom*> empty;
    sort_in_path_order(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(directory_list, appends_prefixed_paths_as_atoms) {
    atom_table table;
    const auto source = interned(table, {"x", "x/y"});
    std::vector<const atom*> destination = interned(table, {"first"});
    append_prefixed_directories(substring("sub/.git"), source, destination, table);
    EXPECT_EQ(joined(destination), "first,sub/.git/x,sub/.git/x/y");
    EXPECT_EQ(destination[1], table.find(substring("sub/.git/x"))); // interned, not copied

    // The joined path has 704 characters, so a short fixed buffer would cut it.
    const std::string long_prefix(700, 'p');
    append_prefixed_directories(substring(long_prefix), source, destination, table);
    EXPECT_EQ(destination.back()->text().to_string(), long_prefix + "/x/y");
    const size_t size = destination.size();
    // An empty source adds nothing, not even the prefix on its own.
    append_prefixed_directories(substring("q"), {}, destination, table);
    EXPECT_EQ(destination.size(), size);
}

TEST(directory_list, index_grows_by_doubling_and_finds_every_entry) {
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i)
        names.push_back("entry-" + std::to_string(i));
    // Sized once, after names is complete: the index keeps the addresses of these entries and they
    // point into the strings, so growing either vector later would leave dangling pointers.
    std::vector<dir_entry> entries(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        entries[i].name = names[i].c_str();
        entries[i].name_length = static_cast<uint16_t>(names[i].size());
    }
    dir_entry_index index;
    EXPECT_EQ(index.find(substring("entry-1")), nullptr);
    for (const dir_entry& entry : entries)
        index.insert(&entry);
    // 128 slots would hold 100 entries, but about 78 per cent full; the index grows before it gets
    // there.
    EXPECT_EQ(index.capacity(), 256u);
    EXPECT_EQ(index.size(), 100u);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(index.find(substring(names[i])), &entries[i]) << names[i];
    EXPECT_EQ(index.find(substring("entry-100")), nullptr);
    // A prefix shared by all the names must not match: the whole length counts.
    EXPECT_EQ(index.find(substring("entry-")), nullptr);
    index.rehash(512);
    EXPECT_EQ(index.find(substring("entry-42")), &entries[42]);
}
