// Searching, comparing, splitting and trimming byte views.
#include "core/codec/hex_digit.h"
#include "core/text/substring.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Position of a search result in the view, -1 for null.
long at(substring view, const char* p) {
    // The pointer must lie within this very view, otherwise the difference has no meaning.
    return p ? static_cast<long>(p - view.begin) : -1;
}

// Copies the pieces into strings that can be compared as a whole. The views point into the text
// that was split, so that text must still exist at this point.
std::vector<std::string> strings(const std::vector<substring>& pieces) {
    std::vector<std::string> out;
    for (substring s : pieces)
        out.push_back(s.to_string());
    return out;
}

TEST(substring, searches_find_the_right_byte_or_null) {
    // The slashes are at 1, 3 and 5, and the two b at 2 and 6; the expected positions below follow
    // from this.
    const substring v("a/b/c/b");
    EXPECT_EQ(at(v, v.find_char('/')), 1);
    EXPECT_EQ(at(v, v.find_char('x')), -1);
    EXPECT_EQ(at(v, v.rfind('b')), 6);
    EXPECT_EQ(at(v, v.rfind('x')), -1);
    EXPECT_EQ(at(v, v.rfind_nocase('B')), 6);
    // The nth searches count from 1, here from the end, so the first is the slash at 5 and the
    // third the one at 1. A fourth does not exist and gives null.
    EXPECT_EQ(at(v, v.rfind_nth('/', 1)), 5);
    EXPECT_EQ(at(v, v.rfind_nth('/', 3)), 1);
    EXPECT_EQ(at(v, v.rfind_nth('/', 4)), -1);
    EXPECT_EQ(at(v, v.find_nth('/', 1)), 1);
    EXPECT_EQ(at(v, v.find_nth('/', 2)), 3);
    EXPECT_EQ(at(v, v.find_nth('/', 4)), -1);
    EXPECT_EQ(v.count('b'), 2u);
    // The argument is a set of bytes, not a sequence: the b at 2 wins over the c at 4 although c
    // is named first.
    EXPECT_EQ(at(v, v.find_first_of("cb")), 2);
    EXPECT_EQ(at(v, v.find_last_of("c/")), 5);
    EXPECT_EQ(at(v, v.find_first_of("xyz")), -1);
    const substring empty;
    EXPECT_EQ(empty.find_char('a'), nullptr);
    EXPECT_EQ(empty.rfind('a'), nullptr);
    EXPECT_EQ(empty.count('a'), 0u);
}

TEST(substring, find_and_find_nocase) {
    // In "aaab" the search must resume at 1 after a partial match at 0. The last row guards the
    // folding: '[' and '{' differ only in bit 0x20, just like a letter and its other case, but
    // must not match.
    struct c {
        const char* haystack;
        const char* needle;
        long found;
        long found_nocase;
    } cases[] = {
        {"hello world", "world", 6, 6},
        {"hello world", "WORLD", -1, 6},
        {"hello", "", 0, 0},
        {"", "", 0, 0},
        {"ab", "abc", -1, -1},
        {"aaab", "aab", 1, 1},
        {"xyz", "z", 2, 2},
        {"abcabc", "cab", 2, 2},
        {"[a]", "{A}", -1, -1},
    };
    for (const c& k : cases) {
        const substring h(k.haystack);
        EXPECT_EQ(at(h, h.find(k.needle)), k.found) << k.haystack << " / " << k.needle;
        EXPECT_EQ(at(h, h.find_nocase(k.needle)), k.found_nocase) << k.haystack << " / " << k.needle;
    }
    // An empty needle matches at begin even on a default (null) view.
    const substring null_view;
    EXPECT_EQ(null_view.find(""), null_view.begin);
}

TEST(substring, compare_is_unsigned_then_by_length) {
    // The "\x80" row fails if bytes are compared as signed values. "Q" against "p" changes sign
    // with folding, since 'Q' is below 'p' but 'q' is above it.
    struct c {
        std::string a, b;
        int sign;
        int sign_nocase;
    } cases[] = {
        {"ab", "abc", -1, -1}, {"b", "a", 1, 1},     {"", "", 0, 0},     {"ABC", "abc", -1, 0},
        {"\x80", "a", 1, 1},   {"abd", "abc", 1, 1}, {"[", "{", -1, -1}, {"Zz", "zZ", -1, 0},
        {"a", "", 1, 1},       {"@", "`", -1, -1},   {"Q", "p", -1, 1},
    };
    // Reduces a result to -1, 0 or 1, because its size depends on the bytes compared.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const c& k : cases) {
        EXPECT_EQ(sign(substring(k.a).compare(k.b)), k.sign) << k.a << " vs " << k.b;
        EXPECT_EQ(sign(substring(k.a).compare_nocase(k.b)), k.sign_nocase) << k.a << " vs " << k.b;
        // The free function, the method and equals_nocase have to agree on each pair, while
        // operator< follows the case-sensitive order.
        EXPECT_EQ(sign(compare_nocase_fn(k.a, k.b)), k.sign_nocase) << k.a << " vs " << k.b;
        EXPECT_EQ(substring(k.a).equals_nocase(k.b), k.sign_nocase == 0) << k.a << " vs " << k.b;
        EXPECT_EQ(substring(k.a) < substring(k.b), k.sign < 0) << k.a << " vs " << k.b;
    }
    // Exact values: the byte difference, else the length difference.
    EXPECT_EQ(substring("ab").compare("abc"), -1);
    EXPECT_EQ(substring("b").compare("a"), 1);
    EXPECT_EQ(substring("a").compare("c"), -2);
}

TEST(substring, prefix_and_suffix_tests) {
    const substring v("Makefile.am");
    EXPECT_TRUE(v.starts_with("Make"));
    EXPECT_FALSE(v.starts_with("make"));
    EXPECT_TRUE(v.starts_with_nocase("make"));
    EXPECT_TRUE(v.ends_with(".am"));
    EXPECT_FALSE(v.ends_with(".AM"));
    EXPECT_TRUE(v.ends_with_nocase(".AM"));
    EXPECT_TRUE(v.starts_with(""));
    // A prefix or suffix longer than the view never matches, even where the bytes they share
    // agree, as with "xab" and "ab".
    EXPECT_FALSE(substring("ab").starts_with("abc"));
    EXPECT_FALSE(substring("ab").ends_with("xab"));
    // A NUL that both hold at the same position ends the comparison as a match.
    const std::string a("a\0x", 3), b("a\0y", 3);
    EXPECT_TRUE(substring(a).starts_with(substring(b)));
    // Equality covers the whole length and so sees the difference behind the NUL that the prefix
    // test does not reach.
    EXPECT_FALSE(substring(a) == substring(b));
}

TEST(substring, equality_and_ascii) {
    EXPECT_TRUE(substring("abc") == substring(std::string("abc")));
    // A null view equals an empty one at a real address: only the contents count.
    EXPECT_TRUE(substring() == substring(""));
    EXPECT_TRUE(substring("abc") != substring("abd"));
    EXPECT_TRUE(substring("plain text").is_ascii());
    EXPECT_TRUE(substring().is_ascii());
    EXPECT_FALSE(substring("caf\xc3\xa9").is_ascii());
}

TEST(substring, splitting) {
    std::vector<substring> out;
    split_nonempty("//one//two/", '/', out);
    EXPECT_EQ(strings(out), (std::vector<std::string>{"one", "two"}));
    // The vector is cleared wherever the previous split left pieces, so the checks hold whether a
    // split appends or replaces.
    out.clear();
    split_nonempty("", '/', out);
    EXPECT_TRUE(out.empty());
    split_nonempty("///", '/', out);
    EXPECT_TRUE(out.empty());
    // Each byte of the second argument separates on its own, and a run such as " ;, " yields no
    // empty pieces.
    split_any(" a,b ;, c ", " ,;", out);
    EXPECT_EQ(strings(out), (std::vector<std::string>{"a", "b", "c"}));
    out.clear();
    split_nonempty("x", '/', out);
    EXPECT_EQ(strings(out), (std::vector<std::string>{"x"}));

    // Only the first '=' splits; later ones stay in the value.
    auto [key, value] = split_at_first("a=b=c", '=');
    EXPECT_EQ(key.to_string(), "a");
    EXPECT_EQ(value.to_string(), "b=c");
    // Without a separator the text is not handed back as the first half: both halves are empty,
    // and the first is null.
    auto [before, after] = split_at_first("abc", '=');
    EXPECT_TRUE(before.empty() && after.empty());
    EXPECT_EQ(before.begin, nullptr);
}

TEST(substring, trimming) {
    EXPECT_EQ(trim("  word  ", " ").to_string(), "word");
    // When each byte is in the set, both ends meet and an empty view remains.
    EXPECT_TRUE(trim("    ", " ").empty());
    EXPECT_EQ(trim_left(" \tx \t", " \t").to_string(), "x \t");
    EXPECT_EQ(trim_right(" \tx \t", " \t").to_string(), " \tx");
    EXPECT_EQ(trim("xx", "").to_string(), "xx");
}

TEST(substring, writing_ignores_field_width) {
    std::ostringstream out;
    // If the width were honoured, "abc" would be padded with seven fill characters.
    out.width(10);
    write_substring(out, "abc");
    out << substring("") << substring("def");
    EXPECT_EQ(out.str(), "abcdef");
}

TEST(hex_digit, values_for_every_byte) {
    for (int c = 0; c < 256; ++c) {
        // The expected value comes from the three digit ranges. Going through all 256 bytes also
        // covers their neighbours, such as '/', ':', '@', 'G', '`' and 'g', which must give -1.
        int expected = -1;
        if (c >= '0' && c <= '9')
            expected = c - '0';
        else if (c >= 'a' && c <= 'f')
            expected = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            expected = c - 'A' + 10;
        // The cast keeps bytes from 0x80 upwards positive, whatever the sign of plain char.
        EXPECT_EQ(hex_digit_value(static_cast<unsigned char>(c)), expected) << c;
    }
}

} // namespace
