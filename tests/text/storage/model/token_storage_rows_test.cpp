// Rows and columns of the storage against a scan of its text.
#include "text/storage/support/storage_fixture.h"
#include "text/storage/support/test_seed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Grows one storage by random inserts and, after each, compares its row and column answers with
// line starts found by scanning the text. The text is kept from round to round, so later rounds
// query a storage made by many edits. Probes run from one before the text to one past it, which
// covers clamping, and the trace carries the seed so that a failing round can be repeated.
TEST(token_storage_rows, row_col_and_text_point_match_a_scan) {
    const uint32_t seed = test_seed("token_storage_rows");
    std::mt19937 rng(seed);
    storage_fixture f;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
        std::u32string piece;
        const int n = int(rng() % 2000);
        for (int i = 0; i < n; ++i)
            piece.push_back(rng() % 9 == 0 ? U'\n' : U"ab /*x*/ \"q\""[rng() % 12]);
        f.insert(int64_t(rng() % (f.storage.size() + 1)), piece);
        const std::u32string text = f.text();
        std::vector<int64_t> starts{0};
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == U'\n')
                starts.push_back(int64_t(i) + 1);
        for (int probe = 0; probe < 50; ++probe) {
            const int64_t p = int64_t(rng() % (text.size() + 3)) - 1;
            const int64_t clamped = std::clamp<int64_t>(p, 0, int64_t(text.size()));
            // The row is the last start that is not after the position. With starts 0 and 2,
            // position 1 (the line feed) is row 0, column 1, and position 2 is row 1.
            const int64_t row = std::upper_bound(starts.begin(), starts.end(), clamped) - starts.begin() - 1;
            int32_t r = -1;
            int32_t c = -1;
            f.storage.row_col(p, r, c);
            ASSERT_EQ(r, row) << p;
            ASSERT_EQ(c, clamped - starts[size_t(row)]) << p;
            ASSERT_EQ(f.storage.row_start(row), starts[size_t(row)]);
            const int32_t column = int32_t(rng() % 40);
            const int64_t row_end =
                size_t(row) + 1 < starts.size() ? starts[size_t(row) + 1] - 1 : int64_t(text.size());
            // With true the column stops at the row's line feed; with false it may run on into
            // later rows, up to the end of the text.
            ASSERT_EQ(f.storage.text_point(int32_t(row), column, true),
                      std::min(starts[size_t(row)] + column, row_end));
            ASSERT_EQ(f.storage.text_point(int32_t(row), column, false),
                      std::min(starts[size_t(row)] + column, int64_t(text.size())));
        }
        EXPECT_EQ(f.storage.row_start(int64_t(starts.size())), int64_t(text.size()));
        EXPECT_EQ(f.storage.text_point(-3, 0, false), 0);
    }
}

} // namespace
