// The index's cached-tree records: valid folders kept with their ids, invalid ones left out, and
// a record that does not parse dropping the whole table.
#include "ostrel/index/cached_trees.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ostrel;

std::string id_bytes(char fill) {
    return std::string(object_id_size, fill);
}

// One extension: signature, big-endian size, data.
std::string extension(const std::string& signature, const std::string& data) {
    std::string out = signature;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((data.size() >> shift) & 0xFF));
    return out + data;
}

cached_tree_table read(const std::string& bytes) {
    cached_tree_table table{{"stale", object_id()}};
    const auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
    read_cached_trees(begin, begin + bytes.size(), table);
    return table;
}

TEST(cached_trees, reads_valid_folders_below_their_parents) {
    // The top (3 entries, 2 subtrees), "src" (2 entries, 1 subtree) with "src/core" invalid, and
    // "docs" (1 entry); another extension comes first.
    const std::string data = std::string("\0", 1) + "3 2\n" + id_bytes('a') + "src" + std::string("\0", 1) +
                             "2 1\n" + id_bytes('b') + "core" + std::string("\0", 1) + "-1 0\n" + "docs" +
                             std::string("\0", 1) + "1 0\n" + id_bytes('c');
    const cached_tree_table table = read(extension("REUC", "xyz") + extension("TREE", data));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.at("").bytes[0], 'a');
    EXPECT_EQ(table.at("src").bytes[0], 'b');
    EXPECT_EQ(table.at("docs").bytes[0], 'c');
    EXPECT_EQ(table.count("src/core"), 0u);
}

TEST(cached_trees, a_record_that_does_not_parse_drops_the_table) {
    const std::string top = std::string("\0", 1) + "1 1\n" + id_bytes('a');
    const std::string cases[] = {
        top,                                                        // the announced subtree is missing
        top + "sub" + std::string("\0", 1) + "1 0" + id_bytes('b'), // no line feed after the counts
        top + "sub" + std::string("\0", 1) + "1 0\n" + "short",     // the id is cut
        top + std::string("\0", 1) + "1 0\n" + id_bytes('b'),       // a subtree without a name
        std::string("\0", 1) + "x 0\n",                             // not a number
        top + "sub" + std::string("\0", 1) + "1 0\n" + id_bytes('b') + "extra", // bytes left over
    };
    for (const std::string& data : cases)
        EXPECT_TRUE(read(extension("TREE", data)).empty()) << testing::PrintToString(data);
    // An extension whose size runs past the end is not read.
    std::string cut = extension("TREE", top);
    cut.resize(cut.size() - 4);
    EXPECT_TRUE(read(cut).empty());
}

} // namespace
