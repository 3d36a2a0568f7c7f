// A lexed text keeps four bytes a code point only in the blocks that need them: whatever the mix,
// every code point, copied run and widened run reads back as it went in, and a few wide code points
// in a long text cost their blocks, not the text.
#include "corvane/lexed/text/lexed_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr size_t block = lexed_text::block_size;

std::vector<char32_t> narrow_text(size_t size) {
    std::vector<char32_t> text(size);
    for (size_t i = 0; i < size; ++i)
        text[i] = char32_t(i * 7 % 256);
    return text;
}

std::vector<char32_t> with_wide_at(std::vector<char32_t> text, std::initializer_list<size_t> at) {
    for (size_t i : at)
        text[i] = char32_t(0x100 + i % 0x10000);
    return text;
}

// Run ends on both sides of every block boundary, and the text's ends.
std::vector<size_t> edges(size_t size) {
    std::vector<size_t> out{0, 1, size};
    for (size_t b = block; b < size; b += block)
        for (size_t at : {b - 1, b, b + 1})
            out.push_back(at);
    return out;
}

TEST(lexed_text, every_run_reads_back_as_it_went_in_whichever_blocks_are_wide) {
    const size_t size = 4 * block + 37; // a short last block
    const size_t last = size - 1;
    struct text_case {
        const char* name;
        std::vector<char32_t> code_points;
        size_t wide_blocks;
    } const cases[] = {
        {"empty", {}, 0},
        {"all narrow, U+00FF included", narrow_text(size), 0},
        {"the first code point wide", with_wide_at(narrow_text(size), {0}), 1},
        {"wide at a block's last and the next one's first",
         with_wide_at(narrow_text(size), {block - 1, block}), 2},
        {"two wide blocks apart", with_wide_at(narrow_text(size), {block + 3, 3 * block + 9}), 2},
        {"wide in the short last block", with_wide_at(narrow_text(size), {last}), 1},
        {"an astral code point",
         [&] {
             std::vector<char32_t> text = narrow_text(size);
             text[2 * block] = U'\U0001F600';
             return text;
         }(),
         1},
        {"every code point wide", std::vector<char32_t>(size, U'\u20AC'), 5},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.name);
        const lexed_text text(c.code_points);
        ASSERT_EQ(text.size(), c.code_points.size());
        EXPECT_EQ(text.wide(), c.wide_blocks > 0);
        for (size_t i = 0; i < text.size(); ++i)
            ASSERT_EQ(text.at(i), c.code_points[i]) << "at " << i;

        const std::vector<size_t> ends = edges(text.size());
        std::vector<char32_t> scratch;
        for (size_t from : ends)
            for (size_t to : ends) {
                if (from > to || to > text.size())
                    continue;
                const std::u32string expected(c.code_points.begin() + std::ptrdiff_t(from),
                                              c.code_points.begin() + std::ptrdiff_t(to));
                std::u32string copied(to - from, U'\0');
                text.copy(from, to, copied.data());
                EXPECT_EQ(copied, expected) << "copy " << from << ".." << to;
                const char32_t* run = text.widened(from, to, scratch);
                EXPECT_EQ(std::u32string(run, run + (to - from)), expected)
                    << "widened " << from << ".." << to;
            }
        // Narrow blocks at a byte a code point, wide ones at four, and a word a block for the map.
        const size_t blocks = (text.size() + block - 1) / block;
        const size_t most = text.size() + c.wide_blocks * block * 4 + (c.wide_blocks ? blocks * 4 : 0);
        EXPECT_LE(text.bytes_held(), most);
    }
}

// A megabyte of text with a few symbols of 256 or above keeps about a byte a code point.
TEST(lexed_text, a_few_wide_code_points_cost_their_blocks_only) {
    const size_t size = 1 << 20;
    const lexed_text text(with_wide_at(narrow_text(size), {10, size / 2, size - 1}));
    EXPECT_TRUE(text.wide());
    EXPECT_LT(text.bytes_held(), size + size / 50);
    EXPECT_EQ(text.at(size / 2), char32_t(0x100 + (size / 2) % 0x10000));
}

} // namespace
