// The tokenizer: kinds, texts and units of the token rules and their edge cases.
#include "ui/html/css/css_token.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>
#include <vector>

namespace {

// Runs the tokenizer over short inputs and compares what comes out, one row per token. tokens()
// calls css_next_token() repeatedly, feeding each returned pointer back in until the end token,
// and describe() flattens the rows into one string for comparison. The rows own copies of text and
// unit, so expected and actual lists are built the same way. Two tests call css_next_token()
// directly to fix what happens at the end of the text, and the last one covers parse_css_number().
struct token_row {
    css_token_kind kind;
    std::string text;
    std::string unit;
};

std::vector<token_row> tokens(const std::string& input) {
    std::vector<token_row> out;
    const char* p = input.data();
    const char* end = p + input.size();
    for (;;) {
        css_token token;
        p = css_next_token(p, end, token);
        // The end token is not stored, so an input that yields nothing gives an empty list. The
        // loop has no other exit: the tokenizer must reach the end on any input.
        if (token.kind == css_token_kind::end)
            return out;
        out.push_back({token.kind, token.text.to_string(), token.unit.to_string()});
    }
}

// The kind is printed as its enum number, so a failure message shows numbers that have to be
// looked up in css_token_kind.
std::string describe(const std::vector<token_row>& rows) {
    std::string out;
    for (const token_row& row : rows)
        out += std::to_string(int(row.kind)) + "[" + row.text + "|" + row.unit + "] ";
    return out;
}

using k = css_token_kind;

TEST(css_token, an_empty_text_without_storage_is_just_the_end) {
    // An attribute written without a value hands the tokenizer a null text.
    css_token token;
    // With both pointers null the range is empty, and the same null comes back as the next
    // position.
    EXPECT_EQ(css_next_token(nullptr, nullptr, token), nullptr);
    EXPECT_EQ(token.kind, k::end);
}

TEST(css_token, token_table) {
    struct row {
        std::string input;
        std::vector<token_row> want;
    };
    // Several rows turn on one character of lookahead. An exponent needs a digit, so "1e3" is a
    // number but "1e" is 1 with the unit "e". A dot needs a digit after it, so "1." splits into a
    // number and a dot. A hash is a hash_id when its text could start an identifier: "#-x" is one,
    // "#-5" is not. A sign followed by whitespace gets its own kind, but a sign at the end of the
    // input is a plain delim. Form feed and the single quote are delims too.
    const row rows[] = {
        // Comments: the first star-slash after the opening ends one, wherever stars and slashes sit.
        {"/*a*b/c*/x", {{k::ident, "x", ""}}},
        {"a/**/b", {{k::ident, "a", ""}, {k::ident, "b", ""}}},
        {"a /* c */ b", {{k::ident, "a", ""}, {k::whitespace, " /* c */ ", ""}, {k::ident, "b", ""}}},
        {"a/* never closed", {{k::ident, "a", ""}}},
        {"a/b", {{k::ident, "a", ""}, {k::delim, "/", ""}, {k::ident, "b", ""}}},
        // Hashes.
        {"#fff", {{k::hash_id, "fff", ""}}},
        {"#123456", {{k::hash, "123456", ""}}},
        {"#-x", {{k::hash_id, "-x", ""}}},
        {"#-5", {{k::hash, "-5", ""}}},
        {"#--x", {{k::hash_id, "--x", ""}}},
        {"# a", {{k::delim, "#", ""}, {k::whitespace, " ", ""}, {k::ident, "a", ""}}},
        {"#", {{k::delim, "#", ""}}},
        // Minus and plus.
        {"-webkit-x", {{k::ident, "-webkit-x", ""}}},
        {"--name", {{k::ident, "--name", ""}}},
        {"-_x", {{k::delim, "-", ""}, {k::ident, "_x", ""}}},
        {"-5px", {{k::dimension, "-5", "px"}}},
        {"-.5", {{k::number, "-.5", ""}}},
        {"- 5", {{k::minus_space, "-", ""}, {k::whitespace, " ", ""}, {k::number, "5", ""}}},
        {"+5", {{k::number, "+5", ""}}},
        {"+.5%", {{k::percentage, "+.5", ""}}},
        {"+ 5", {{k::plus_space, "+", ""}, {k::whitespace, " ", ""}, {k::number, "5", ""}}},
        {"+", {{k::delim, "+", ""}}},
        {"-", {{k::delim, "-", ""}}},
        {"+a", {{k::delim, "+", ""}, {k::ident, "a", ""}}},
        // Numbers.
        {"1.5em", {{k::dimension, "1.5", "em"}}},
        {"1.", {{k::number, "1", ""}, {k::dot, ".", ""}}},
        {".5", {{k::number, ".5", ""}}},
        {"1e3", {{k::number, "1e3", ""}}},
        {"1E+3", {{k::number, "1E+3", ""}}},
        {"1e", {{k::dimension, "1", "e"}}},
        {"1e-x", {{k::dimension, "1", "e-x"}}},
        {"2EM", {{k::dimension, "2", "EM"}}},
        {"50%", {{k::percentage, "50", ""}}},
        {"3-x", {{k::dimension, "3", "-x"}}},
        {"3-", {{k::number, "3", ""}, {k::delim, "-", ""}}},
        // Punctuation, strings, whitespace.
        {"{}();:,*",
         {{k::open_brace, "{", ""},
          {k::close_brace, "}", ""},
          {k::open_paren, "(", ""},
          {k::close_paren, ")", ""},
          {k::semicolon, ";", ""},
          {k::colon, ":", ""},
          {k::comma, ",", ""},
          {k::asterisk, "*", ""}}},
        {".a", {{k::dot, ".", ""}, {k::ident, "a", ""}}},
        {"\"a b\"c", {{k::string, "a b", ""}, {k::ident, "c", ""}}},
        {"\"open", {{k::string, "open", ""}}},
        {"'a'", {{k::delim, "'", ""}, {k::ident, "a", ""}, {k::delim, "'", ""}}},
        {"\t\r\n x", {{k::whitespace, "\t\r\n ", ""}, {k::ident, "x", ""}}},
        {"\fx", {{k::delim, "\f", ""}, {k::ident, "x", ""}}},
        {"_a-1 \xc3\xa9t\xc3\xa9",
         {{k::ident, "_a-1", ""}, {k::whitespace, " ", ""}, {k::ident, "\xc3\xa9t\xc3\xa9", ""}}},
        {"!important", {{k::delim, "!", ""}, {k::ident, "important", ""}}},
    };
    for (const row& r : rows) {
        const std::vector<token_row> got = tokens(r.input);
        EXPECT_EQ(describe(got), describe(r.want)) << "input: " << r.input;
    }
}

TEST(css_token, end_token_is_empty_at_the_end_and_repeats) {
    const std::string input = "a";
    css_token token;
    const char* end = input.data() + 1;
    const char* p = css_next_token(input.data(), end, token);
    p = css_next_token(p, end, token);
    EXPECT_EQ(token.kind, css_token_kind::end);
    // The empty text points at the end of the input instead of being null, and asking again
    // returns the same position, so a caller may read past the last token repeatedly.
    EXPECT_EQ(token.text.begin, end);
    EXPECT_TRUE(token.text.empty());
    EXPECT_EQ(css_next_token(p, end, token), end);
}

TEST(css_token, numbers_convert_in_the_c_locale_whatever_the_environment_says) {
    // A locale with a decimal comma, when the machine has one; the conversion must not care.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the returned
    // pointer refers to.
    const std::string saved = previous ? previous : "C";
    // If the locale is not installed this call fails and changes nothing, and the checks below run
    // in the locale already set.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct row {
        const char* text;
        double want;
    };
    const row rows[] = {
        {"1.5", 1.5}, {"+2", 2}, {"-.25", -0.25}, {"1e3", 1000}, {"2E-2", 0.02}, {"0", 0}, {"007", 7},
    };
    for (const row& r : rows)
        EXPECT_DOUBLE_EQ(parse_css_number(substring(r.text)), r.want) << r.text;
    // Overflow keeps its sign and becomes infinity, while underflow becomes zero; neither is
    // reported as an error.
    EXPECT_EQ(parse_css_number(substring("1e999")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parse_css_number(substring("-1e999")), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(parse_css_number(substring("1e-999")), 0.0);
    // Out of range without an exponent, or with one that points the other way: the digits count too.
    const std::string zeros(400, '0');
    // The 401st decimal place gives 1e-401, and with e5 in the next check 1e-396, both far below
    // the smallest double. In the other direction 1e400 with e-50 is still 1e350, and 0.1 with
    // e400 is 1e399, both above the largest double, about 1.8e308. Looking at the exponent's sign
    // alone would get these wrong. Negative zero compares equal to 0.0, so the sign of the zero is
    // not checked.
    EXPECT_EQ(parse_css_number(substring("0." + zeros + "1")), 0.0);
    EXPECT_EQ(parse_css_number(substring("-0." + zeros + "1e5")), 0.0);
    EXPECT_EQ(parse_css_number(substring("1" + zeros)), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parse_css_number(substring("1" + zeros + "e-50")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parse_css_number(substring("0.1" + zeros + "e400")), std::numeric_limits<double>::infinity());
    // The locale belongs to the whole process, so it is put back for the tests that run later. The
    // EXPECT checks above do not return early, so this line is reached even when they fail.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
