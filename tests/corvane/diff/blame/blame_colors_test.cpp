// The blame gutter's colours and ages: the palette over runs of commits (a table and a seeded
// property that neighbouring blocks never share a colour), ages with commits not loaded yet, and
// authors' initials.
#include "corvane/diff/blame/blame_colors.h"
#include "corvane/operations/graph/locked_graph.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

ostrel::object_id id_number(int n) {
    ostrel::object_id id;
    id.bytes[0] = uint8_t(n);
    id.bytes[19] = 0xAB;
    return id;
}

// One entry per letter; equal letters are the same commit, loaded at `seconds` times the letter's
// position in the alphabet (a letter in `unloaded` stays unloaded).
struct blamed_file {
    commit_graph graph;
    std::vector<blame_line> entries;

    explicit blamed_file(const std::string& letters, const std::string& unloaded = "",
                         int64_t seconds = 1000) {
        const locked_graph held(graph);
        for (const char c : letters) {
            commit_summary* node = held.get_or_add_commit(id_number(c));
            if (node->is_unloaded() && unloaded.find(c) == std::string::npos) {
                commit_fields fields;
                fields.commit_time = ostrel::pack_time(1700000000 + seconds * (c - 'a'), 0);
                held.fill_commit(node, fields, nullptr, 0, nullptr);
            }
            blame_line entry;
            entry.commit = node;
            entries.push_back(entry);
        }
    }
    std::vector<int> palette(uint32_t num_colors) {
        assign_blame_palette(entries, num_colors);
        std::vector<int> out;
        for (const blame_line& e : entries)
            out.push_back(e.palette_index);
        return out;
    }
};

TEST(blame_colors, palette_cycles_and_keeps_a_commit_its_colour) {
    const struct {
        const char* commits;
        uint32_t num_colors;
        std::vector<int> expected;
    } rows[] = {
        {"aabbcc", 1, {0, 0, 0, 0, 0, 0}},
        {"abab", 2, {0, 1, 0, 1}},
        // c takes 1, so b, seen with 1, would repeat c's colour: it moves to 0 from then on.
        {"abacb", 2, {0, 1, 0, 1, 0}},
        {"aabbcca", 16, {0, 0, 1, 1, 2, 2, 0}},
        // a revisited commit keeps its colour...
        {"abcab", 16, {0, 1, 2, 0, 1}},
        // ...unless it equals the block before: then it takes the next one.
        {"abcdefghijklmnopqa", 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1}},
        {"a", 16, {0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.commits) + " with " + std::to_string(row.num_colors));
        blamed_file file(row.commits);
        EXPECT_EQ(file.palette(row.num_colors), row.expected);
    }
}

TEST(blame_colors, neighbouring_blocks_never_share_a_colour) {
    std::mt19937 rng(86);
    for (int round = 0; round < 300; ++round) {
        const int commits = 2 + int(rng() % 12);
        const uint32_t num_colors = 2 + rng() % 18;
        std::string letters;
        for (int i = 0, n = 1 + int(rng() % 60); i < n; ++i)
            letters += char('a' + rng() % uint32_t(commits));
        blamed_file file(letters);
        const std::vector<int> colours = file.palette(num_colors);
        for (size_t i = 1; i < letters.size(); ++i) {
            ASSERT_LT(colours[i], int(num_colors));
            if (letters[i] == letters[i - 1])
                ASSERT_EQ(colours[i], colours[i - 1]) << letters << " at " << i;
            else
                ASSERT_NE(colours[i], colours[i - 1]) << letters << " at " << i << " with " << num_colors;
        }
    }
}

TEST(blame_colors, ages_run_from_the_oldest_to_the_newest_commit) {
    const ostrel::packed_time now = ostrel::pack_time(1800000000, 0);
    blamed_file file("abce");
    compute_blame_ages(file.entries, now);
    EXPECT_DOUBLE_EQ(file.entries[0].age, 0);
    EXPECT_DOUBLE_EQ(file.entries[1].age, 0.25);
    EXPECT_DOUBLE_EQ(file.entries[2].age, 0.5);
    EXPECT_DOUBLE_EQ(file.entries[3].age, 1);

    blamed_file single("aaa");
    compute_blame_ages(single.entries, now);
    for (const blame_line& e : single.entries)
        EXPECT_DOUBLE_EQ(e.age, 1) << "one commit (equal times) counts as new";

    // A node not loaded yet has time 0: it must not pull the oldest time to 1970, which would make
    // every loaded commit look equally new.
    blamed_file partly("abcx", "x");
    compute_blame_ages(partly.entries, now);
    EXPECT_DOUBLE_EQ(partly.entries[0].age, 0);
    EXPECT_DOUBLE_EQ(partly.entries[1].age, 0.5);
    EXPECT_DOUBLE_EQ(partly.entries[2].age, 1);
    EXPECT_DOUBLE_EQ(partly.entries[3].age, 0) << "drawn as old until it loads";
}

TEST(blame_colors, initials_take_the_first_letters_of_the_first_two_words) {
    const struct {
        const char* name;
        const char32_t* initials;
    } rows[] = {
        {"ada lovelace", U"AL"}, {"Bo", U"BO"},   {"Grace \t Hopper", U"GH"},    {"x", U"X "}, {"", U"  "},
        {"émile zola", U"éZ"},   {"Ünal", U"ÜN"}, {"ada lovelace byron", U"AL"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(author_initials(row.name), row.initials) << row.name;
}

} // namespace
