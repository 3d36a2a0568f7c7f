// The pattern parser: trees for the accepted syntax, messages with line and column for the rest.
#include "text/regex/parse/regex_parser.h"

#include "text/regex/support/parsed_pattern.h"
#include "text/regex/support/regex_dump.h"

#include <gtest/gtest.h>

namespace {

// Checks the parser by turning each result into one string, so that a table row can compare a tree
// dump, or an error with its position, against a literal. parse builds a parsed_pattern and copies
// the capture count and either the dump or the message out of it, so the result does not depend on
// the parser's storage. expect_cases runs a table of such rows with default options, while tests
// that need options or the capture count call parse themselves. The shape of the tree is part of
// what is checked, not only what the pattern would match.
struct parsed {
    std::string text; // the tree dump, or "error: message @line:column"
    // Copied whether or not the pattern parsed; the tests read it only for patterns that do.
    uint32_t captures = 0;
};

parsed parse(std::string_view pattern, regex_parse_options options = {}) {
    // p has to stay alive until the dump is made: set nodes refer to their sets by hash, and the
    // dump is given p.sets for them.
    const parsed_pattern p(pattern, options);
    parsed out;
    out.captures = p.captures;
    // A null tree marks the failure. Line and column both count from 0, so a fault on the first
    // character reads @0:0.
    if (p.tree == nullptr) {
        out.text = "error: " + p.error.message + " @" + std::to_string(p.error.line) + ":" +
                   std::to_string(p.error.column);
    } else {
        out.text = dump_tree(p.tree, p.sets);
    }
    return out;
}

// Both fields are plain C strings, so a pattern in a table ends at its first NUL byte.
struct parse_case {
    const char* pattern;
    const char* expected;
};

void expect_cases(std::initializer_list<parse_case> cases) {
    for (const parse_case& c : cases) {
        // EXPECT lets the remaining rows run after a mismatch. The pattern is printed because all
        // rows report this same source line.
        EXPECT_EQ(parse(c.pattern).text, c.expected) << "pattern: " << c.pattern;
    }
}

// Sequences nest to the right, cat(a,cat(b,c)), and alternatives to the left, alt(alt(a,b),c). A
// missing operand becomes empty, so "a|" still has two branches.
TEST(regex_parser, sequences_groups_and_alternatives) {
    // A plain group that ends in a quantifier gets a trailing empty. Its node is then a cat and
    // not a star, and (?:a*)* is accepted where a** is refused. A capture needs no such padding,
    // since cap0 already wraps the star.
    expect_cases({
        {"", "empty"},
        {"()", "cap0(empty)"},
        {"(?:)", "empty"},
        {"abc", "cat(a,cat(b,c))"},
        {"a|b|c", "alt(alt(a,b),c)"},
        {"ab|c", "alt(cat(a,b),c)"},
        {"a|", "alt(a,empty)"},
        {"|a", "alt(empty,a)"},
        {"a|*", "star(alt(a,empty))"},
        {"(a)(b)", "cat(cap0(a),cap1(b))"},
        {"(a(b))", "cap0(cat(a,cap1(b)))"},
        {"(?:a*)", "cat(star(a),empty)"},
        {"(?:a*)*", "star(cat(star(a),empty))"},
        {"(a*)*", "star(cap0(star(a)))"},
        {"(?=a)b", "cat((?=a),b)"},
        {"(?!a)", "(?!a)"},
        {"a(?#note)b", "cat(a,b)"},
        {".", "."},
        {"(?m).", "any"},
        {"^\\A$\\z\\Z\\b\\B", "cat(^,cat(\\A,cat($,cat(\\z,cat(\\z,cat(\\b,\\B))))))"},
    });
}

// A missing minimum reads as 0 and a missing maximum as no limit, so a{,} dumps as rep{0,}. A
// maximum of 0 replaces the operand with empty. Both bounds stop at 999.
TEST(regex_parser, quantifiers_and_brace_repeats) {
    // Columns differ by error: a** points at the second star, column 2, while a*+ reports column
    // 3, one past the plus. A bound that is too large is reported at its first digit, column 4 in
    // a{1,1000}. An option group such as (?i) leaves no node behind, so a star after it still
    // applies to the a before it.
    expect_cases({
        {"a?", "opt(a)"},
        {"a??", "lazy_opt(a)"},
        {"a*?", "lazy_star(a)"},
        {"a+?", "lazy_plus(a)"},
        {"a{2}", "rep{2,2}(a)"},
        {"a{2,}", "rep{2,}(a)"},
        {"a{,3}", "rep{0,3}(a)"},
        {"a{,}", "rep{0,}(a)"},
        {"a{2,3}?", "lazy_rep{2,3}(a)"},
        {"a{1,999}", "rep{1,999}(a)"},
        {"ba{0}", "cat(b,empty)"},
        {"a{0,0}", "empty"},
        {"a{,0}", "empty"},
        // A brace that starts no repeat is a literal.
        {"x{", "cat(x,{)"},
        {"x{}", "cat(x,cat({,}))"},
        {"x{abcdefghijklmnop}",
         "cat(x,cat({,cat(a,cat(b,cat(c,cat(d,cat(e,cat(f,cat(g,cat(h,cat(i,cat(j,cat(k,"
         "cat(l,cat(m,cat(n,cat(o,cat(p,}))))))))))))))))))"},
        {"a{3,0}", "error: Maximum repeat is smaller than minimum @0:4"},
        {"a{3,2}", "error: Maximum repeat is smaller than minimum @0:4"},
        {"a{1000}", "error: Repeat must be less than 1,000 @0:2"},
        {"a{1,1000}", "error: Repeat must be less than 1,000 @0:4"},
        {"x{a}", "error: Invalid decimal digit @0:2"},
        {"x{1a}", "error: Invalid decimal digit @0:3"},
        {"x{ 2}", "error: Invalid decimal digit @0:2"},
        {"a**", "error: Invalid target for quantifier @0:2"},
        {"a{2}*", "error: Invalid target for quantifier @0:4"},
        {"a*??", "error: Invalid target for quantifier @0:3"},
        {"*a", "error: Unexpected quantifier @0:0"},
        {"a(?i)*", "star(a)"},
        {"(?a)", "error: Undefined group option @0:2"},
        {"(?)", "error: Unexpected quantifier @0:1"},
        {"a?+", "error: Possessive quantifiers are unsupported @0:3"},
        {"a*+", "error: Possessive quantifiers are unsupported @0:3"},
        {"a++b", "error: Possessive quantifiers are unsupported @0:3"},
    });
}

// Groups take numbers in the order in which they open. Once capture_limit numbers are used up,
// further groups parse as if written (?:...).
TEST(regex_parser, capture_limit_turns_groups_into_plain_groups) {
    const parsed none = parse("(a)", {.end_flags = 0, .capture_limit = 0});
    EXPECT_EQ(none.text, "a");
    EXPECT_EQ(none.captures, 0u);
    // Only the first group is kept. (b*) therefore takes the plain group's form with its trailing
    // empty, and captures reports the one group kept, not the three written.
    const parsed one = parse("(a)(b*)(c)", {.end_flags = 0, .capture_limit = 1});
    EXPECT_EQ(one.text, "cat(cap0(a),cat(cat(star(b),empty),c))");
    EXPECT_EQ(one.captures, 1u);
    // The outer group and both branches count, although one match can only go through one of the
    // branches.
    EXPECT_EQ(parse("((a)|(b))").captures, 3u);
}

// end_flags is a bit set: bit 0 appends assertion 0x20 and bit 1 appends 0x40. With 3 both are
// appended, 0x20 first, and each wraps the whole tree before it as the left child of a new cat.
TEST(regex_parser, end_flags_append_their_assertions) {
    EXPECT_EQ(parse("a*", {.end_flags = 1}).text, "cat(star(a),assert:0x20)");
    EXPECT_EQ(parse("a*", {.end_flags = 2}).text, "cat(star(a),assert:0x40)");
    EXPECT_EQ(parse("a*", {.end_flags = 3}).text, "cat(cat(star(a),assert:0x20),assert:0x40)");
}

// An option without a body holds for what follows, even across a bar, so (?i)ab|c folds the c as
// well. With a body, as in (?i:b), it ends at the closing bracket. Letters inside one group are
// applied from left to right, so i-i ends up off.
TEST(regex_parser, options_apply_to_their_scope) {
    // Folding turns a literal into alternatives over its case variants and leaves a character
    // without variants, such as 1, as it is. Under x, blanks and comments vanish, but an escaped
    // space stays a literal.
    expect_cases({
        {"(?i)ab|c", "alt(cat(alt(a,A),alt(b,B)),alt(c,C))"},
        {"a(?i:b)c", "cat(a,cat(alt(b,B),c))"},
        {"(?i-i:x)", "x"},
        {"(?i)(?-i)x", "x"},
        {"(?i:1)", "1"},
        // The Kelvin sign is in the case cycle of k.
        {"(?i)k", "alt(alt(k,\\x{212A}),K)"},
        {"(?x) a b # comment\n c", "cat(a,cat(b,c))"},
        {"(?x)a\\ b", "cat(a,cat(\\x{20},b))"},
        {"(?y)", "error: Undefined group option @0:2"},
        {"(?i", "error: Unexpected EOF @0:3"},
    });
}

// The dump lists the ASCII members first. The mask after c: has one bit per general category:
// 0x101 is bit 0 for Lu and bit 8 for Nd. \w&&\D lacks bit 8 and the ASCII digits for that reason.
TEST(regex_parser, classes) {
    // A closing bracket in first place and a hyphen that cannot form a range are literals. &&
    // takes everything on either side as its operand, so [&a&&a] keeps only a, and an empty side
    // empties the result. A category name may have 29 characters, counting a leading ^; the
    // thirtieth, at column 32, is reported as a missing brace.
    expect_cases({
        {"[abc]", "set[a-c]"},
        {"[]a]", "set[]a]"},
        {"[^]a]", "set[\\x{0}-\\^-`b-\\x{7F} c:0xFFFFFFFF]"},
        {"[a-]", "set[-a]"},
        {"[-a]", "set[-a]"},
        {"[a-c-e]", "set[-a-ce]"},
        {"[a-z&&[^aeiou]]", "set[b-df-hj-np-tv-z]"},
        {"[&a&&a]", "set[a]"},
        {"[a&&]", "set[]"},
        {"[\\b]", "set[\\x{8}]"},
        {"[\\x41-\\x{43}]", "set[A-C]"},
        {"[\\w&&\\D]", "set[A-Z_a-z c:0x8FF]"},
        {"[[:digit:][:upper:]]", "set[0-9A-Z c:0x101]"},
        {"(?i)[[:upper:]]", "set[A-Za-z c:0x1F]"},
        {"[\\p{Lu}\\P{^Nd}]", "set[0-9A-Z c:0x101]"},
        {"\\p{Greek}", "error: Unknown category name \"Greek\" @0:3"},
        {"\\p{}", "error: Expected category name @0:3"},
        {"\\p{Lu", "error: Expected } @0:5"},
        {"\\p{abcdefghijklmnopqrstuvwxyzabcd}", "error: Expected } @0:32"},
        {"\\p{^abcdefghijklmnopqrstuvwxyzabc}", "error: Expected } @0:32"},
        {"\\p{^abcdefghijklmnopqrstuvwxyzab}",
         "error: Unknown category name \"abcdefghijklmnopqrstuvwxyzab\" @0:4"},
        {"\\pL", "error: Expected { @0:0"},
        {"[z-a]", "error: Empty range @0:4"},
        {"[a-\\d]", "error: Expected character in range @0:5"},
        {"[[:alpha:]", "error: Unclosed POSIX bracket in character class @0:10"},
        {"[[:alpha]", "error: Unclosed POSIX bracket in character class @0:9"},
        {"[[:foo:]]", "error: Unknown POSIX class: foo @0:8"},
        {"[abc", "error: Unclosed character class @0:4"},
        {"[a[b]", "error: Unclosed character class @0:5"},
    });
}

// \x takes exactly two hex digits, or up to eight in braces, and \0 takes exactly two octal
// digits: \0101 is octal 10, which is 8, followed by a literal 1.
TEST(regex_parser, escapes) {
    // Control escapes keep the low five bits of the letter, so \ca is 1, and \M-a gives that value
    // plus 0x80. Letters without a meaning stand for themselves, \a included. A bad digit is
    // reported at the digit, while an unsupported escape or a value out of range is reported at
    // its backslash.
    expect_cases({
        {"\\x41\\x{41}", "cat(A,A)"},
        {"\\0101", "cat(\\x{8},1)"},
        {"\\t\\n\\v\\f\\r\\e", "cat(\\x{9},cat(\\x{A},cat(\\x{B},cat(\\x{C},cat(\\x{D},\\x{1B})))))"},
        {"\\ca\\C-z\\M-a", "cat(\\x{1},cat(\\x{1A},\\x{81}))"},
        {"\\.\\-\\/\\a\\u\\Q", "cat(.,cat(-,cat(/,cat(a,cat(u,Q)))))"},
        {"\\x{10FFFF}", "\\x{10FFFF}"},
        {"\\h", "set[0-9A-Fa-f]"},
        {"\\x4", "error: Unexpected EOF @0:2"},
        {"\\x4g", "error: Invalid hex digit @0:3"},
        {"\\01", "error: Unexpected EOF @0:1"},
        {"\\018", "error: Invalid octal digit @0:3"},
        {"\\x{}", "error: Expected hex digit @0:3"},
        {"\\x{123456789}", "error: Expected } @0:11"},
        {"\\x{12", "error: Expected } @0:5"},
        {"\\x{12g}", "error: Invalid hex digit @0:5"},
        {"a\\x{110000}", "error: Code point out of range @0:1"},
        {"[\\x{FFFFFFFF}]", "error: Code point out of range @0:1"},
        {"\\c1", "error: Invalid escape @0:0"},
        {"\\C", "error: Invalid escape @0:0"},
        {"\\Ma", "error: Invalid escape @0:0"},
        {"\\", "error: Unexpected EOF @0:1"},
        {"[\\", "error: Unexpected EOF @0:2"},
        {"\\1", "error: Back references are unsupported @0:0"},
        {"ab\\9", "error: Back references are unsupported @0:2"},
        {"\\k<a>", "error: \\k is unsupported @0:0"},
        {"\\g<1>", "error: \\g is unsupported @0:0"},
        {"\\G", "error: \\G is unsupported @0:0"},
    });
}

// An unsupported group is reported at its opening bracket, an unclosed one at the end of the
// pattern, and a stray closing bracket one column after itself.
TEST(regex_parser, unsupported_groups_and_unbalanced_brackets) {
    expect_cases({
        {"a(?<=b)", "error: Look behind is not supported @0:1"},
        {"a(?<!b)", "error: Negative look behind is not supported @0:1"},
        {"(?>a)", "error: Atomic groups are not supported @0:0"},
        {"(?<name>a)", "error: Named captures are not supported @0:0"},
        {"(?#abc", "error: Unexpected EOF while looking for end of comment @0:6"},
        {"(a", "error: Unexpected EOF @0:2"},
        {"a)", "error: Unexpected close bracket @0:2"},
        {"((a)", "error: Unexpected EOF @0:4"},
    });
}

// Columns count code points: the two-byte é twice, then * and +, put the error at column 4 and not
// 6. Newlines that the x option skips still advance the line.
TEST(regex_parser, positions_count_code_points_and_lines) {
    expect_cases({
        {"ab\ncd\nef\\1", "error: Back references are unsupported @2:2"},
        {"\xC3\xA9\xC3\xA9*+", "error: Possessive quantifiers are unsupported @0:4"},
        {"(?x)a\n# c\n  **", "error: Invalid target for quantifier @2:3"},
    });
}

TEST(regex_parser, invalid_utf8_fails_after_the_last_good_code_point) {
    // "é€😀" cut after every byte: the error sits after the last whole code point.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    // The byte offsets at which the code points end, whose lengths are 1, 2, 3 and 4 bytes.
    const size_t boundaries[] = {1, 3, 6, 10};
    for (size_t cut = 1; cut <= text.size(); ++cut) {
        size_t whole = 0;
        for (size_t b : boundaries) {
            // Counts the code points that fit in the prefix. A cut at 5 passes the ends 1 and 3,
            // so the error belongs at column 2.
            whole += b <= cut ? 1 : 0;
        }
        const std::string expected =
            std::find(std::begin(boundaries), std::end(boundaries), cut) != std::end(boundaries)
                ? ""
                : "error: Invalid UTF-8 @0:" + std::to_string(whole);
        // An empty string marks a cut on a boundary, where the prefix is valid UTF-8 and no error
        // is due, so there is nothing to compare.
        if (!expected.empty()) {
            EXPECT_EQ(parse(text.substr(0, cut)).text, expected) << "cut at " << cut;
        }
    }
    expect_cases({
        {"a\x80", "error: Invalid UTF-8 @0:1"},
        {"ab\xC0\xAF", "error: Invalid UTF-8 @0:2"},           // overlong
        {"\xED\xA0\x80", "error: Invalid UTF-8 @0:0"},         // surrogate
        {"x\ny\xF4\x90\x80\x80", "error: Invalid UTF-8 @1:1"}, // above U+10FFFF
    });
}

} // namespace
