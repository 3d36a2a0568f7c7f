// The buffer words offered for completion: weights by nearness and count, the caret's piece left
// out, hyphenated names kept whole and the length limits.
#include "text/storage/support/storage_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The buffer's default separators less the hyphen, as the buffer passes them.
const std::u32string separators = U"\n\t ./\\()\"':,.;<>~!@#$%^&*|+=[]{}`~?";

// The first '|' in marked stands for the caret and is taken out before the buffer is filled, so
// U"appl|" gives the text "appl" with the caret at 4. Without a bar the caret stays -1, which
// collect_words takes as no caret.
std::vector<std::string> words_of(const std::u32string& marked, uint32_t minimum = 1) {
    std::u32string text = marked;
    int64_t caret = -1;
    if (const size_t bar = text.find(U'|'); bar != std::u32string::npos) {
        caret = int64_t(bar);
        text.erase(bar, 1);
    }
    storage_fixture f(text);
    memory_arena arena(4096, 65536);
    std::vector<std::u32string_view> found;
    f.storage.collect_words(separators, minimum, caret, found, arena);
    std::vector<std::string> out;
    // The found words are views, so they are copied into owned strings here, while the arena and
    // the fixture still exist.
    for (std::u32string_view w : found)
        out.push_back(utf32_to_utf8(u32_range(w.data(), w.data() + w.size())));
    return out;
}

using list = std::vector<std::string>;

TEST(collect_words, orders_by_count_and_nearness_and_leaves_out_the_caret_piece) {
    struct row {
        const char* name;
        std::u32string marked;
        list expected;
    };
    // A thousand copies make 5000 characters, enough for the count of "many" to outweigh the
    // nearness of "near" although every copy lies beyond the twenty line breaks.
    std::u32string many;
    for (int i = 0; i < 1000; ++i)
        many += U" many";
    // In the first row the counts are 3, 2 and 1. In the third the caret is at 16, inside the last
    // "apple"; that piece is left out, and the remaining "apple" at 0 is farther off than "banana"
    // at 6, so "banana" leads.
    const std::vector<row> table{
        {"no caret: by count, ties in the order first met", U"b a b c b a", {"b", "a", "c"}},
        {"the typed word is not offered", U"apple banana appl|", {"banana", "apple"}},
        {"the caret's word is offered from elsewhere, the nearer first",
         U"apple banana app|le",
         {"banana", "apple"}},
        {"near beats once far, many far beat both",
         U"near ;;|" + std::u32string(20, U'\n') + U"once" + many,
         {"many", "near", "once"}},
        {"hyphenated names stay whole, end hyphens go", U"-foo-bar- x-", {"foo-bar", "x"}},
        {"empty text", U"", {}},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(words_of(r.marked), r.expected);
    }
}

TEST(collect_words, length_limits) {
    // 255 characters is the longest word still offered; one more and the word is dropped whole,
    // not cut short.
    const std::u32string long_word(255, U'a');
    const std::u32string too_long(256, U'b');
    EXPECT_EQ(words_of(long_word + U" " + too_long + U" c"), (list{utf32_to_utf8(u32_range(long_word)), "c"}))
        << "a word of 256 characters is never offered";
    // The minimum is inclusive: with 3, "ab" goes and "abc" stays.
    EXPECT_EQ(words_of(U"ab abc abcd", 3), (list{"abc", "abcd"}));
}

TEST(collect_words, words_stay_valid_after_the_text_changes) {
    storage_fixture f(U"alpha beta");
    memory_arena arena(4096, 65536);
    std::vector<std::u32string_view> found;
    f.storage.collect_words(separators, 1, -1, found, arena);
    // Replacing the whole text shows that the views do not point into the buffer; they need only
    // the arena to live on.
    f.replace(0, f.storage.size(), U"zzz");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], U"alpha");
    EXPECT_EQ(found[1], U"beta");
}

} // namespace
