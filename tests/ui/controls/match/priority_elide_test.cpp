// Elision by importance with fixed advances: which characters go first, how "…" runs grow and
// merge, and what always stays.
#include "ui/controls/match/priority_elide.h"

#include "ui/controls/match/filter_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr char32_t ellipsis = 0x2026;

// Every character 7 wide, bold ones 8, "…" 4.
class fixed_advances final : public elision_advances {
public:
    float advance(char32_t code_point, bool bold) override {
        if (code_point == ellipsis)
            return 4;
        return bold ? 8 : 7;
    }
};

struct elision {
    std::u32string text;
    match_position_set matches;
    bool elided = false;
};

elision elide(const std::u32string& text, float available, std::vector<size_t> matched = {}) {
    std::vector<int8_t> costs;
    compute_path_position_costs(u32_range(text), costs);
    elision out;
    for (const size_t i : matched)
        out.matches.set(i);
    fixed_advances advances;
    out.text = priority_elide(u32_range(text), costs.data(), advances, available, out.matches, &out.elided);
    return out;
}

size_t ellipsis_runs(const std::u32string& text) {
    size_t runs = 0;
    for (size_t i = 0; i < text.size(); ++i)
        runs += text[i] == ellipsis && (i == 0 || text[i - 1] != ellipsis);
    return runs;
}

TEST(priority_elide_test, directory_middles_go_first) {
    const std::u32string path = U"alpha/beta/gamma/file.txt";
    // One character too many: the middle of a directory name goes.
    EXPECT_EQ(elide(path, 172).text, U"alpha/be\u2026a/gamma/file.txt");
    // Down to half the width, one run grows through the directories; the file name stays whole.
    for (float available = 172; available >= 7 * 25 / 2.0f; available -= 7) {
        const elision e = elide(path, available);
        SCOPED_TRACE(available);
        EXPECT_EQ(ellipsis_runs(e.text), 1u);
        EXPECT_EQ(e.text.front(), U'a');
        EXPECT_TRUE(e.text.ends_with(U"/file.txt"));
        EXPECT_TRUE(e.elided);
    }
    // Matched characters outlast the directory names around them, their bits moving with them.
    const elision e = elide(path, 91, {11, 17});
    EXPECT_EQ(e.text, U"a\u2026g\u2026/file.txt");
    EXPECT_TRUE(e.matches.test(2));
    EXPECT_TRUE(e.matches.test(5));
    EXPECT_FALSE(e.matches.test(11));
}

TEST(priority_elide_test, a_single_run_grows_and_runs_merge) {
    // Widths 7 each, "…" 4: every step removes or replaces one character.
    const std::u32string text = U"abcdefgh";
    std::u32string previous = text;
    for (float available = 7 * 8; available > 0; available -= 3) {
        const elision e = elide(text, available);
        EXPECT_LE(ellipsis_runs(e.text), 1u);
        EXPECT_EQ(e.text.front(), U'a');
        EXPECT_LE(e.text.size(), previous.size());
        previous = e.text;
    }
    EXPECT_EQ(previous, std::u32string(U"a") + ellipsis);
}

TEST(priority_elide_test, matched_word_start_survives) {
    // c starts a word and is matched: its score is far below every other character's.
    const elision e = elide(U"ab cdef", 35, {3});
    EXPECT_EQ(e.text, std::u32string(U"ab c") + ellipsis);
    EXPECT_TRUE(e.matches.test(3));
    EXPECT_FALSE(e.matches.test(4));

    // Cost -82, bold width 8, matched -55: -129 is below the score range and must not wrap around
    // to the most expendable score; the space goes instead.
    const elision low = elide(U"a b", 19, {2});
    EXPECT_EQ(low.text, U"a\u2026b");
    EXPECT_TRUE(low.matches.test(2));
}

TEST(priority_elide_test, what_cannot_shrink_comes_back) {
    elision e = elide(U"W", 1);
    EXPECT_EQ(e.text, U"W");
    EXPECT_TRUE(e.elided);
    e = elide(U"fits", 28);
    EXPECT_EQ(e.text, U"fits");
    EXPECT_FALSE(e.elided);
    e = elide(std::u32string(U"a") + ellipsis, 1);
    EXPECT_EQ(e.text, std::u32string(U"a") + ellipsis);
}

} // namespace
