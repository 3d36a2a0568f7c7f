// Natural ordering of names and lookup in a list sorted in git's tree order.
#include "ostrel/objects/natural_compare.h"

#include "core/memory/atom_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Runs natural_compare over a table of pairs in both directions, then looks up paths with
// sorted_paths_contain in lists held in git's tree order, including near misses and an empty list.
TEST(natural_compare, orders_names_naturally) {
    struct compare_case {
        const char* a;
        const char* b;
        int expected;
    };
    // Digit runs compare by value, so "v1.10" follows "v1.9" because 10 > 9. With equal values,
    // more leading zeros sort first: "a01" before "a1". Other bytes compare unsigned and with
    // case, so 0xC3 follows "z" and "B" precedes "a".
    const compare_case cases[] = {
        {"v1.10", "v1.9", 1},  {"feature", "feature-x", -1},
        {"x", "x", 0},         {"release-9", "release-10", -1},
        {"a0", "a", 1},        {"a9", "a10", -1},
        {"a01", "a1", -1},     {"a001", "a01", -1},
        {"a1", "a01", 1},      {"a10b", "a10a", 1},
        {"a010", "a01", 1},    {"a01x", "a010", -1},
        {"a0", "a0b", -1},     {"a00", "a0", 1},
        {"a123", "a124", -1},  {"a2x", "a2y", -1},
        {"", "", 0},           {"", "a", -1},
        {"B", "a", -1},        {"\xC3\xA9", "z", 1},
        {"tag2", "tag10", -1}, {"1.2.10", "1.2.9", 1},
    };
    for (const compare_case& c : cases) {
        EXPECT_EQ(natural_compare(c.a, c.b), c.expected) << "'" << c.a << "' vs '" << c.b << "'";
        // Swapping the sides must negate the result, so it has to be exactly -1, 0 or 1.
        EXPECT_EQ(natural_compare(c.b, c.a), -c.expected) << "'" << c.b << "' vs '" << c.a << "'";
    }
}

TEST(sorted_paths_contain, finds_exact_paths_in_tree_order) {
    atom_table names;
    std::vector<const atom*> list;
    // The folder "a" sorts as "a/", after "a-b" and "a.b". A search by plain byte order would
    // expect it first and could miss it.
    for (const char* path : {"a-b", "a.b", "a", "a/b", "a0", "src", "src/a"})
        list.push_back(names.intern(path));
    EXPECT_TRUE(ostrel::sorted_paths_contain(list, "a"));
    EXPECT_TRUE(ostrel::sorted_paths_contain(list, "a/b"));
    EXPECT_TRUE(ostrel::sorted_paths_contain(list, "src/a"));
    EXPECT_FALSE(ostrel::sorted_paths_contain(list, "src/b"));
    EXPECT_FALSE(ostrel::sorted_paths_contain(list, "a/"));

    std::vector<const atom*> only_src = {names.intern("src")};
    // A listed folder does not stand for the paths inside it, nor a nested path for its folder.
    EXPECT_FALSE(ostrel::sorted_paths_contain(only_src, "src/a"));
    std::vector<const atom*> only_nested = {names.intern("src/a")};
    EXPECT_FALSE(ostrel::sorted_paths_contain(only_nested, "src"));
    EXPECT_FALSE(ostrel::sorted_paths_contain({}, "src"));
}
