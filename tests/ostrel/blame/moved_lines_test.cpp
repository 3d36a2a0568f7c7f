// Moved-line detection over in-memory histories, and the fingerprints it compares lines with.
#include "ostrel/blame/moved_lines.h"
#include "ostrel/diff/moved_lines_fingerprint.h"
#include "ostrel/support/blame_test_history.h"

#include <gtest/gtest.h>

namespace {

using namespace ostrel;
using blame_test::memory_history;

// The range is half open, and the number of each line shows up twice, as i and as i * 7:
// code_lines(10, 12) gives compute_value_10(input[70]) and compute_value_11(input[77]). Lines of
// different numbers therefore differ, and since each ends in a line feed, blocks can be joined
// with + without merging two lines.
std::string code_lines(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i)
        text +=
            "    total += compute_value_" + std::to_string(i) + "(input[" + std::to_string(i * 7) + "]);\n";
    return text;
}

// One expected or found origin, with a zero-based line. A value-initialised source, {"", 0},
// stands for a line that was not moved from anywhere.
struct source {
    std::string path;
    uint64_t line;
    bool operator==(const source&) const = default;
};

// Lets a failed comparison print its entries as {path:line}.
std::ostream& operator<<(std::ostream& out, const source& s) {
    return out << "{" << s.path << ":" << s.line << "}";
}

// A failed search is recorded here as a test failure and then becomes an empty list, so a test
// that expects nothing still fails on an error.
std::vector<source> sources(const result<std::vector<moved_line_source>>& found) {
    EXPECT_TRUE(found.ok()) << found.error().message;
    std::vector<source> result;
    if (found.ok())
        for (const moved_line_source& s : found.value())
            result.push_back({s.path, s.line});
    return result;
}

// Bucket 3 earns its place by count. The ties from 257 to 511 are 255 more, which makes 256 set
// bits, so 256 is the first tied bucket to miss out.
TEST(fingerprint, keeps_the_most_frequent_buckets_and_measures_differing_bits) {
    uint32_t all_once[fingerprint_buckets];
    std::fill(std::begin(all_once), std::end(all_once), 1u);
    all_once[3] = 5;
    const content_fingerprint selected = select_fingerprint_bits(all_once);
    EXPECT_TRUE(selected.test(3));
    EXPECT_FALSE(selected.test(256)); // equal counts: the higher buckets win
    EXPECT_TRUE(selected.test(257));
    EXPECT_TRUE(selected.test(511));

    // Buckets with a zero count are not ties to be filled up: with nothing counted, no bit is set.
    // Text without words must likewise give an empty fingerprint.
    const uint32_t none[fingerprint_buckets] = {};
    EXPECT_TRUE(select_fingerprint_bits(none).empty());
    EXPECT_TRUE(gram_fingerprint("").empty());
    EXPECT_TRUE(word_fingerprint(" \t\r\n ").empty());

    // The two texts differ in word order, in separators and in how often alpha occurs, and their
    // distance must still be zero.
    const content_fingerprint words = word_fingerprint("alpha beta\talpha\ngamma");
    EXPECT_EQ(words.empty(), false);
    EXPECT_EQ(fingerprint_distance(words, word_fingerprint("gamma alpha beta")), 0.0f);
    EXPECT_EQ(fingerprint_distance(words, words), 0.0f);
    // Two empty fingerprints have no bits to compare and count as equal, while an empty one
    // against a filled one is as far apart as possible.
    EXPECT_EQ(fingerprint_distance(content_fingerprint{}, content_fingerprint{}), 0.0f);
    EXPECT_EQ(fingerprint_distance(words, content_fingerprint{}), 1.0f);
    // Three of the four words are shared. The test asks for a distance strictly between the two
    // ends and leaves the exact value open.
    const float partial = fingerprint_distance(word_fingerprint("a b c d"), word_fingerprint("a b c e"));
    EXPECT_GT(partial, 0.0f);
    EXPECT_LT(partial, 1.0f);
}

TEST(moved_lines, a_block_moved_into_a_new_file_names_its_old_lines_in_order) {
    memory_history h;
    const std::string block = code_lines(10, 16);
    const object_id c1 = h.commit("c1", {}, {{"x.cpp", code_lines(0, 10) + block + code_lines(16, 20)}});
    const object_id c2 = h.commit(
        "c2", {c1}, {{"x.cpp", code_lines(0, 10) + code_lines(16, 20)}, {"y.cpp", "// moved\n" + block}});
    std::vector<source> expected(8);
    for (uint64_t i = 0; i < 6; ++i)
        expected[1 + i] = {"x.cpp", 10 + i};
    EXPECT_EQ(sources(find_moved_lines(h, "y.cpp", c2)), expected);
}

TEST(moved_lines, a_moved_file_with_lines_moved_inside_reports_the_old_path) {
    memory_history h;
    const object_id c1 =
        h.commit("c1", {}, {{"old.cpp", code_lines(0, 6) + code_lines(100, 106) + code_lines(6, 30)}});
    // The file changes its path and its content in the same commit, so equal content cannot pair
    // the two names.
    h.rename_hint("old.cpp", "new.cpp");
    const object_id c2 =
        h.commit("c2", {c1}, {{"new.cpp", code_lines(0, 6) + code_lines(6, 30) + code_lines(100, 106)}});
    const std::vector<source> found = sources(find_moved_lines(h, "new.cpp", c2));
    ASSERT_EQ(found.size(), 37u);
    for (uint64_t i = 0; i < 6; ++i)
        EXPECT_EQ(found[30 + i], (source{"old.cpp", 6 + i})) << i;
    EXPECT_EQ(found[0], (source{"", 0}));
}

TEST(moved_lines, blank_lines_in_a_moved_block_get_no_source_and_keep_the_block_together) {
    memory_history h;
    const std::string block = code_lines(0, 3) + "\n" + code_lines(3, 6);
    const object_id c1 = h.commit("c1", {}, {{"a.cpp", block + code_lines(50, 55)}});
    const object_id c2 = h.commit("c2", {c1}, {{"a.cpp", code_lines(50, 55)}, {"b.cpp", block}});
    const std::vector<source> found = sources(find_moved_lines(h, "b.cpp", c2));
    ASSERT_EQ(found.size(), 8u);
    EXPECT_EQ(found[2], (source{"a.cpp", 2}));
    EXPECT_EQ(found[3], (source{"", 0}));
    EXPECT_EQ(found[4], (source{"a.cpp", 4}));
    EXPECT_EQ(found[6], (source{"a.cpp", 6}));
}

// Without looking at files changed in place, a block moved inside one file would never be found.
TEST(moved_lines, finds_a_block_moved_within_a_file_that_was_also_edited_in_place) {
    memory_history h;
    const std::string head = code_lines(0, 8), block = code_lines(200, 206), tail = code_lines(8, 30);
    const object_id c1 = h.commit("c1", {}, {{"f.cpp", head + block + tail}, {"other.cpp", "x\n"}});
    const object_id c2 =
        h.commit("c2", {c1}, {{"f.cpp", "// edited in place\n" + head + tail + block}, {"other.cpp", "x\n"}});
    // The old file holds head at 0 to 7, block at 8 to 13 and tail at 14 to 35. In the new one the
    // inserted comment pushes tail to 9 to 30 and block to 31 to 36, and the trailing empty entry
    // makes 38.
    const std::vector<source> found = sources(find_moved_lines(h, "f.cpp", c2));
    ASSERT_EQ(found.size(), 38u);
    for (uint64_t i = 0; i < 6; ++i)
        EXPECT_EQ(found[31 + i], (source{"f.cpp", 8 + i})) << i;
    EXPECT_EQ(found[0], (source{"", 0})); // the edit itself was not moved from anywhere
}

TEST(moved_lines, ties_go_to_the_first_removed_hunk_found) {
    memory_history h;
    const std::string block = code_lines(0, 4);
    const object_id c1 =
        h.commit("c1", {}, {{"a.cpp", block + code_lines(40, 44)}, {"b.cpp", block + code_lines(60, 64)}});
    const object_id c2 = h.commit(
        "c2", {c1}, {{"a.cpp", code_lines(40, 44)}, {"b.cpp", code_lines(60, 64)}, {"c.cpp", block}});
    // Both files lose the same four lines, so c.cpp matches either equally well. The removal in
    // a.cpp is met first and must win for the whole block.
    const std::vector<source> found = sources(find_moved_lines(h, "c.cpp", c2));
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0], (source{"a.cpp", 0}));
    EXPECT_EQ(found[3], (source{"a.cpp", 3}));
}

// An empty list means there was nothing to search: the root has no parent to compare with, and the
// second commit leaves f.cpp as it was. That differs from a list of empty sources, which the last
// case expects.
TEST(moved_lines, gives_nothing_for_root_commits_unchanged_files_and_unrelated_additions) {
    memory_history h;
    const object_id root = h.commit("root", {}, {{"f.cpp", code_lines(0, 5)}});
    EXPECT_TRUE(sources(find_moved_lines(h, "f.cpp", root)).empty());
    const object_id same = h.commit("same", {root}, {{"f.cpp", code_lines(0, 5)}, {"g.cpp", "new\n"}});
    EXPECT_TRUE(sources(find_moved_lines(h, "f.cpp", same)).empty());
    // Added lines that resemble nothing removed: one empty source per line.
    const object_id added =
        h.commit("added", {same}, {{"f.cpp", code_lines(0, 5) + "completely different\n"}});
    // The commit lists its whole tree, so leaving out g.cpp deletes its line and gives the search
    // a removed line to reject. Five old lines, the new one and the trailing empty entry make
    // seven.
    const std::vector<source> found = sources(find_moved_lines(h, "f.cpp", added));
    EXPECT_EQ(found, std::vector<source>(7));
}

} // namespace
