// Bracket matching: the pair around a position by kind mask, brackets in comments and strings
// skipped, mismatched kinds, the search limit, and the balance of a region.
#include "text/buffer/support/buffer_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row is searched in its own buffer. The answer's a is the index of the opening bracket and b
// is one past the closing one, so U"f(a[1])" at position 3 gives [3, 6) with mask 3 and [1, 7)
// with mask 1, which leaves square brackets out. A position touching the pair from outside still
// counts, like 7 there. No pair is reported as 0, 0. With limit 5 the 22-character row finds
// nothing, as its brackets at 0 and 21 are too far from position 10.
TEST(text_buffer_brackets, finds_the_pair_around_a_position) {
    struct row {
        const char* name;
        std::u32string text;
        int64_t pos;
        uint32_t mask;
        int64_t limit;
        int64_t a, b;
    };
    for (const row& r : std::vector<row>{
             {"square inside parens", U"f(a[1])", 3, 3, 100, 3, 6},
             {"parens only", U"f(a[1])", 3, 1, 100, 1, 7},
             {"after the closing bracket", U"f(a[1])", 7, 1, 100, 1, 7},
             {"before the opening bracket", U"f(a)", 1, 1, 100, 1, 4},
             {"kinds that do not pair", U"(]", 1, 3, 100, 0, 0},
             {"a comment is skipped", U"(a /* ) */ b)", 2, 1, 100, 0, 13},
             {"a string is skipped", U"(a `(` b)", 2, 1, 100, 0, 9},
             {"braces", U"{ a { b } c }", 11, 4, 100, 0, 13},
             {"angle brackets off by default mask", U"<a>", 1, 1, 100, 0, 0},
             {"wider than the limit", U"(xxxxxxxxxxxxxxxxxxxx)", 10, 1, 5, 0, 0},
             {"within the limit", U"(xxxxxxxxxxxxxxxxxxxx)", 10, 1, 100, 0, 22},
             {"none", U"abc", 1, 15, 100, 0, 0},
         }) {
        SCOPED_TRACE(r.name);
        buffer_fixture f(r.text);
        const text_region found = f.buffer->find_enclosing_brackets(r.pos, r.mask, r.limit);
        EXPECT_EQ(found.a, r.a);
        EXPECT_EQ(found.b, r.b);
    }
}

// The balance is openers minus closers, so U")(" comes to 0 although its two brackets do not pair.
// The position is that of the last surplus bracket, 3 in U"a(b(c" and 2 in U"x))".
TEST(text_buffer_brackets, counts_unmatched_brackets_of_a_region) {
    struct row {
        std::u32string text;
        int32_t balance;
        int64_t position;
    };
    for (const row& r : std::vector<row>{
             {U"a(b(c", 2, 3},
             {U"x))", -2, 2},
             {U"(a)(b)", 0, -1},
             {U"f(a /* ( */", 1, 1},
             {U")(", 0, -1},
         }) {
        SCOPED_TRACE(std::string(r.text.begin(), r.text.end()));
        buffer_fixture f(r.text);
        int64_t position = -1;
        EXPECT_EQ(f.buffer->unmatched_brackets({0, f.buffer->size(), -1.0}, 1, position), r.balance);
        EXPECT_EQ(position, r.position);
    }
}

} // namespace
