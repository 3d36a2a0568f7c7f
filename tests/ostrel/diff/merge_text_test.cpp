// Three-way merge text: the region rules on small cases, and agreement with git merge-file on
// seeded random merges that git finds clean.
#include "ostrel/diff/merge_text.h"
#include "support/diff_test_text.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace ostrel;

// Calls build_merge_text on texts in memory and checks both of its results, the merged text and
// the list of regions. Small tables and hand-counted positions fix how regions form, split and
// join, and what each conflict style writes. The last test compares random merges with git
// merge-file. The argument order here is base, ours, theirs, while git's command line takes ours,
// base, theirs. The regions passed back replace what the vector held, so a test can use one vector
// for several merges.
std::string merge(const std::string& base, const std::string& ours, const std::string& theirs, int32_t style,
                  std::vector<merge_region>* regions = nullptr) {
    std::string text;
    std::vector<merge_region> found;
    build_merge_text(base, ours, theirs, text, found, style);
    if (regions)
        *regions = found;
    return text;
}

size_t conflicts(const std::vector<merge_region>& regions) {
    size_t n = 0;
    for (const merge_region& r : regions)
        n += r.conflict;
    return n;
}

// `style` picks what stands in for a conflict: 0 one empty line, 1 a single marker line, 2 the
// full markers with the base section. With another value such as 9 the conflicting lines vanish
// from the text, but the region is still counted as a conflict.
struct merge_case {
    const char* name;
    std::string base, ours, theirs;
    int32_t style;
    std::string expected;
    size_t expected_conflicts;
};

TEST(merge_text, merges_the_cases_as_the_region_rules_say) {
    const std::string base = "1\n2\n3\n4\n5\n6\n7\n8\n";
    const merge_case cases[] = {
        {"identical sides", base, "1\nx\n3\n4\n5\n6\n7\n8\n", "1\nx\n3\n4\n5\n6\n7\n8\n", 2,
         "1\nx\n3\n4\n5\n6\n7\n8\n", 0},
        {"ours unchanged", base, base, "1\n2\nT\n4\n5\n6\n8\n", 2, "1\n2\nT\n4\n5\n6\n8\n", 0},
        {"separate changes", base, "O\n2\n3\n4\n5\n6\n7\n8\n", "1\n2\n3\n4\n5\n6\n7\nT\n", 2,
         "O\n2\n3\n4\n5\n6\n7\nT\n", 0},
        {"adjacent lines conflict", base, "1\nO\n3\n4\n5\n6\n7\n8\n", "1\n2\nT\n4\n5\n6\n7\n8\n", 1,
         "1\n<<< conflict >>>\n4\n5\n6\n7\n8\n", 1},
        {"same insertion once", base, "1\n2\nnew\n3\n4\n5\n6\n7\n8\n", "1\n2\nnew\n3\n4\n5\n6\n7\n8\n", 0,
         "1\n2\nnew\n3\n4\n5\n6\n7\n8\n", 0},
        {"different insertions conflict", base, "1\n2\nours\n3\n4\n5\n6\n7\n8\n",
         "1\n2\ntheirs\n3\n4\n5\n6\n7\n8\n", 2,
         "1\n2\n<<<<<<< ours\nours\n||||||| base\n=======\ntheirs\n>>>>>>> theirs\n3\n4\n5\n6\n7\n8\n", 1},
        {"ours deleted the lines", base, "1\n4\n5\n6\n7\n8\n", "1\n2\nT\n4\n5\n6\n7\n8\n", 2,
         "1\n<<<<<<< ours\n||||||| base\n2\n3\n=======\n2\nT\n>>>>>>> theirs\n4\n5\n6\n7\n8\n", 1},
        {"style 0 is one empty line", base, "1\nO\n3\n4\n5\n6\n7\n8\n", "1\nT\n3\n4\n5\n6\n7\n8\n", 0,
         "1\n\n3\n4\n5\n6\n7\n8\n", 1},
        {"unknown style writes nothing", base, "1\nO\n3\n4\n5\n6\n7\n8\n", "1\nT\n3\n4\n5\n6\n7\n8\n", 9,
         "1\n3\n4\n5\n6\n7\n8\n", 1},
        {"last line without line feed", "a\nb\nc", "A\nb\nc", "a\nb\nC", 2, "A\nb\nC", 0},
        {"markers on their own line after a side without line feed", "a\nb", "a\nO", "a\nT", 2,
         "a\n<<<<<<< ours\nO\n||||||| base\nb\n=======\nT\n>>>>>>> theirs\n", 1},
    };
    for (const merge_case& c : cases) {
        std::vector<merge_region> regions;
        EXPECT_EQ(merge(c.base, c.ours, c.theirs, c.style, &regions), c.expected) << c.name;
        EXPECT_EQ(conflicts(regions), c.expected_conflicts) << c.name;
    }
}

TEST(merge_text, marks_regions_by_the_side_they_come_from) {
    std::vector<merge_region> regions;
    merge("1\n2\n3\n4\n5\n6\n7\n8\n", "1\nx\n3\n4\n5\n6\n7\n8\n", "1\nx\n3\n4\n5\n6\n7\ny\n", 0, &regions);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_TRUE(regions[0].from_ours && regions[0].from_theirs && !regions[0].conflict);
    EXPECT_TRUE(!regions[1].from_ours && regions[1].from_theirs && !regions[1].conflict);
    EXPECT_EQ(regions[1].base_start, 7u);
    EXPECT_EQ(regions[1].result_start, 7u);
    EXPECT_EQ(regions[1].result_count, 1u);
}

std::string lines(std::initializer_list<const char*> items) {
    std::string text;
    for (const char* item : items)
        text += std::string(item) + "\n";
    return text;
}

TEST(merge_text, narrows_conflicts_and_joins_those_at_most_three_lines_apart) {
    // Both sides rewrite the whole base block but share a middle run of identical lines.
    const std::string base = lines({"b1", "b2", "b3", "b4", "b5", "b6", "b7"});
    // `shared` can be at most 4, the size of `middle`. With 4, ours is o1, s1 to s4, o2, and
    // theirs is the same with t1 and t2.
    auto sides = [](int shared) {
        std::vector<const char*> middle = {"s1", "s2", "s3", "s4"};
        std::string ours = "o1\n", theirs = "t1\n";
        for (int i = 0; i < shared; ++i)
            ours += std::string(middle[size_t(i)]) + "\n", theirs += std::string(middle[size_t(i)]) + "\n";
        return std::make_pair(ours + "o2\n", theirs + "t2\n");
    };
    std::vector<merge_region> regions;
    const auto [ours4, theirs4] = sides(4);
    EXPECT_EQ(merge(base, ours4, theirs4, 1, &regions),
              "<<< conflict >>>\ns1\ns2\ns3\ns4\n<<< conflict >>>\n");
    // The split gives all 7 base lines to the first conflict, since none of them matches the
    // shared run, and leaves the second an empty range at the end of the base. The second starts
    // at 5 in ours, after o1 and s1 to s4, and at 5 in the result, after one marker line and the
    // same four.
    ASSERT_EQ(conflicts(regions), 2u);
    EXPECT_EQ(regions[0].base_count, 7u);
    EXPECT_EQ(regions[1].base_start, 7u);
    EXPECT_EQ(regions[1].base_count, 0u);
    EXPECT_EQ(regions[1].ours_start, 5u);
    EXPECT_EQ(regions[1].result_start, 5u);

    const auto [ours3, theirs3] = sides(3);
    // Three shared lines are too few to keep the conflicts apart, so s1 to s3 disappear into the
    // single marker.
    EXPECT_EQ(merge(base, ours3, theirs3, 1, &regions), "<<< conflict >>>\n");
    EXPECT_EQ(conflicts(regions), 1u);

    // Two separate conflicts with 3 and with 4 unchanged lines between them.
    const std::string base10 = lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    EXPECT_EQ(merge(base10, lines({"O", "2", "3", "4", "O", "6", "7", "8", "9", "10"}),
                    lines({"T", "2", "3", "4", "T", "6", "7", "8", "9", "10"}), 1),
              "<<< conflict >>>\n6\n7\n8\n9\n10\n");
    EXPECT_EQ(merge(base10, lines({"O", "2", "3", "4", "5", "O", "7", "8", "9", "10"}),
                    lines({"T", "2", "3", "4", "5", "T", "7", "8", "9", "10"}), 1),
              "<<< conflict >>>\n2\n3\n4\n5\n<<< conflict >>>\n7\n8\n9\n10\n");
}

TEST(merge_text, clean_merges_equal_git_merge_file) {
    const unsigned seed = 31337;
    std::mt19937 random(seed);
    test_support::temp_dir dir;
    int clean = 0;
    for (int round = 0; round < 60; ++round) {
        std::vector<std::string> base_lines;
        // The count is drawn once, from 0 to 39, so an empty base is possible. With just eight
        // different line texts, repeated lines are common and matching them up is often ambiguous.
        for (int i = int(random() % 40); i > 0; --i)
            base_lines.push_back("l" + std::to_string(random() % 8));
        const auto ours_lines = diff_test::edit_lines(base_lines, random, int(random() % 4), "o");
        // Every fifth round gives both sides the same text, which must merge cleanly; that makes
        // 12 such rounds out of 60.
        const auto theirs_lines =
            round % 5 == 0 ? ours_lines : diff_test::edit_lines(base_lines, random, int(random() % 4), "t");
        const bool final_newline = random() % 6 != 0;
        const std::string base = diff_test::join_lines(base_lines, final_newline);
        const std::string ours = diff_test::join_lines(ours_lines, final_newline);
        const std::string theirs = diff_test::join_lines(theirs_lines, final_newline);
        test_support::write_file(dir / "ours", ours);
        test_support::write_file(dir / "base", base);
        test_support::write_file(dir / "theirs", theirs);
        const auto git = test_support::git(dir.path(), {"merge-file", "-p", "ours", "base", "theirs"});
        std::vector<merge_region> regions;
        const std::string text = merge(base, ours, theirs, 2, &regions);
        // The check runs in both directions: a conflict for git must be one here, and after a
        // clean git merge the text must be equal and no region may be a conflict. Conflict texts
        // are not compared.
        if (git.exit_code != 0) {
            // git found conflicts; the engine must not call the merge clean.
            EXPECT_GT(conflicts(regions), 0u) << "seed " << seed << " round " << round;
            continue;
        }
        ++clean;
        EXPECT_EQ(text, git.out) << "seed " << seed << " round " << round << "\nbase:\n"
                                 << base << "ours:\n"
                                 << ours << "theirs:\n"
                                 << theirs;
        EXPECT_EQ(conflicts(regions), 0u);
    }
    // Without this the test could pass with hardly a text compared; at least 31 of the 60 rounds
    // must be clean.
    EXPECT_GT(clean, 30);
}

} // namespace
