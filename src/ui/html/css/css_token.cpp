// Hand-written CSS tokenizer for the subset the engine reads.
#include "ui/html/css/css_token.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Splits CSS text into tokens that view it, and converts numeric token text to a double.
// css_next_token holds no state between calls: the caller passes the position returned by the last
// call and stops at the end token. It picks a branch from the first character, looks at most a
// little further to settle ambiguous ones, and lets the skip helpers find where the token stops.
// The helpers take the end pointer and test it before reading, because the text has no terminator.
bool is_space(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_non_ascii(char c) {
    return static_cast<unsigned char>(c) >= 0x80;
}

bool is_name_start(char c) {
    return is_letter(c) || c == '_' || is_non_ascii(c);
}

bool is_name_char(char c) {
    return is_name_start(c) || is_digit(c) || c == '-';
}

// A name-start character, or "-" before "-" or a name-start character.
bool starts_identifier(const char* p, const char* end) {
    if (p == end)
        return false;
    if (is_name_start(*p))
        return true;
    return *p == '-' && p + 1 != end && (p[1] == '-' || is_name_start(p[1]));
}

bool starts_comment(const char* p, const char* end) {
    // Compared as a length: an empty text may have no storage at all.
    return end - p > 1 && p[0] == '/' && p[1] == '*';
}

// Past the comment at p; an unclosed one runs to the end.
const char* skip_comment(const char* p, const char* end) {
    for (p += 2; p + 1 < end; ++p)
        if (p[0] == '*' && p[1] == '/')
            return p + 2;
    return end;
}

const char* skip_name(const char* p, const char* end) {
    while (p != end && is_name_char(*p))
        ++p;
    return p;
}

const char* skip_digits(const char* p, const char* end) {
    while (p != end && is_digit(*p))
        ++p;
    return p;
}

bool digit_at(const char* p, const char* end) {
    return p != end && is_digit(*p);
}

// A digit, or "." and a digit.
bool starts_number_body(const char* p, const char* end) {
    return digit_at(p, end) || (p != end && *p == '.' && digit_at(p + 1, end));
}

// The caller must know that p is not at the end, since one character is taken unconditionally.
const char* single(css_token& token, css_token_kind kind, const char* p) {
    token.kind = kind;
    token.text = substring(p, p + 1);
    return p + 1;
}

// Expects p at a digit, or at a sign or dot that the caller has checked leads to a digit. The sign
// stays in the text, while a unit or percent sign is left out of it: "-2e3px" gives text "-2e3"
// and unit "px".
const char* numeric(const char* p, const char* end, css_token& token) {
    const char* first = p;
    if (*p == '+' || *p == '-')
        ++p;
    p = skip_digits(p, end);
    // A dot without a digit after it is not part of the number, so "1." is the number 1 followed
    // by a dot token.
    if (p != end && *p == '.' && digit_at(p + 1, end))
        p = skip_digits(p + 1, end);
    // The exponent is scanned with its own pointer, and p moves only once a digit is found. That
    // is how "1em" keeps "em" as its unit while "1e3" is a plain number.
    if (p != end && (*p == 'e' || *p == 'E')) {
        const char* exponent = p + 1;
        if (exponent != end && (*exponent == '+' || *exponent == '-'))
            ++exponent;
        if (digit_at(exponent, end))
            p = skip_digits(exponent, end);
    }
    token.text = substring(first, p);
    // A hyphen counts as a unit start only before another hyphen or a name start, so "5-3" splits
    // into 5 and -3.
    if (starts_identifier(p, end)) {
        const char* unit_end = skip_name(p, end);
        token.kind = css_token_kind::dimension;
        token.unit = substring(p, unit_end);
        return unit_end;
    }
    if (p != end && *p == '%') {
        token.kind = css_token_kind::percentage;
        return p + 1;
    }
    token.kind = css_token_kind::number;
    return p;
}

// Covers the characters whose kind needs no look at what follows. Here delim means "not one of
// these", and css_next_token goes on to its other branches.
css_token_kind punctuation_kind(char c) {
    switch (c) {
    case '(':
        return css_token_kind::open_paren;
    case ')':
        return css_token_kind::close_paren;
    case '*':
        return css_token_kind::asterisk;
    case ',':
        return css_token_kind::comma;
    case ':':
        return css_token_kind::colon;
    case ';':
        return css_token_kind::semicolon;
    case '{':
        return css_token_kind::open_brace;
    case '}':
        return css_token_kind::close_brace;
    default:
        return css_token_kind::delim;
    }
}

// Whether a numeric text that does not fit a double is too large rather than too small: the power of
// ten of its first significant digit, plus its exponent, decides.
bool too_large(const char* p, const char* last) {
    // Counts the power of ten as if the value were written 0.d…: "123" gives 3, "0.005" gives -2.
    // With exponents, "123e400" sums to 403 and is too large, while "0.005e-400" sums to -402 and
    // is too small. The caller has removed any sign.
    std::int64_t order = 0;
    bool significant = false;
    for (; p != last && is_digit(*p); ++p) {
        significant = significant || *p != '0';
        if (significant)
            ++order;
    }
    if (p != last && *p == '.') {
        for (++p; p != last && is_digit(*p); ++p) {
            // Only zeros ahead of the first significant digit lower the order; later ones do not
            // move it.
            if (!significant && *p == '0')
                --order;
            significant = significant || *p != '0';
        }
    }
    // The cap lets the value reach at most 9,999,999,999, which fits 64 bits with room for order.
    std::int64_t exponent = 0;
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p != last && *p == '-';
        if (p != last && (*p == '+' || *p == '-'))
            ++p;
        // Past a billion the exponent decides alone; stop growing it.
        for (; p != last && is_digit(*p); ++p)
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (*p - '0');
        if (negative)
            exponent = -exponent;
    }
    return order + exponent > 0;
}

} // namespace

const char* css_next_token(const char* p, const char* end, css_token& token) {
    // Clears the unit left by an earlier dimension, as the other branches do not set it.
    token = css_token{};
    while (starts_comment(p, end))
        p = skip_comment(p, end);
    if (p == end) {
        token.kind = css_token_kind::end;
        token.text = substring(end, end);
        return end;
    }
    const char c = *p;
    if (is_space(c)) {
        // Comments between blanks join the run, so two whitespace tokens never follow each other.
        // parse_selector relies on this when it looks one token past a blank.
        const char* q = p;
        while (q != end) {
            if (is_space(*q))
                ++q;
            else if (starts_comment(q, end))
                q = skip_comment(q, end);
            else
                break;
        }
        token.kind = css_token_kind::whitespace;
        token.text = substring(p, q);
        return q;
    }
    // An unclosed string runs to the end of the text and is still a string; the return value must
    // not step past end.
    if (c == '"') {
        const char* q = p + 1;
        while (q != end && *q != '"')
            ++q;
        token.kind = css_token_kind::string;
        token.text = substring(p + 1, q);
        return q == end ? end : q + 1;
    }
    if (c == '#') {
        if (p + 1 == end || !is_name_char(p[1]))
            return single(token, css_token_kind::delim, p);
        const char* q = skip_name(p + 1, end);
        // Bounded by q, the test sees the name alone. "#a1" becomes hash_id and "#1a" becomes
        // hash, so a colour such as "#fff" arrives as hash_id.
        token.kind = starts_identifier(p + 1, q) ? css_token_kind::hash_id : css_token_kind::hash;
        token.text = substring(p + 1, q);
        return q;
    }
    const css_token_kind punctuation = punctuation_kind(c);
    if (punctuation != css_token_kind::delim)
        return single(token, punctuation, p);
    // ".5" is a number, while ".a" is a dot and then an ident.
    if (c == '.')
        return digit_at(p + 1, end) ? numeric(p, end, token) : single(token, css_token_kind::dot, p);
    // Tried in order: identifier ("-x", "--x"), number ("-5", "-.5"), then a lone hyphen. Only the
    // hyphen itself goes into minus_space; the blank after it is the next token.
    if (c == '-') {
        // Unlike a name start elsewhere, "_" after "-" does not make an identifier.
        if (p + 1 != end && (p[1] == '-' || is_letter(p[1]) || is_non_ascii(p[1]))) {
            const char* q = skip_name(p, end);
            token.kind = css_token_kind::ident;
            token.text = substring(p, q);
            return q;
        }
        if (starts_number_body(p + 1, end))
            return numeric(p, end, token);
        if (p + 1 != end && is_space(p[1]))
            return single(token, css_token_kind::minus_space, p);
        return single(token, css_token_kind::delim, p);
    }
    if (is_name_start(c)) {
        const char* q = skip_name(p, end);
        token.kind = css_token_kind::ident;
        token.text = substring(p, q);
        return q;
    }
    // A plus directly before a number belongs to it, so "1+2" reads as 1 and +2, whereas "1 + 2"
    // produces plus_space in the middle.
    if (is_digit(c) || (c == '+' && starts_number_body(p + 1, end)))
        return numeric(p, end, token);
    if (c == '+' && p + 1 != end && is_space(p[1]))
        return single(token, css_token_kind::plus_space, p);
    // Anything else still consumes one character, so a caller's loop makes progress.
    return single(token, css_token_kind::delim, p);
}

double parse_css_number(substring text) {
    const char* first = text.begin;
    const char* last = text.end;
    // from_chars takes no "+" sign; it never looks at the locale.
    if (first != last && *first == '+')
        ++first;
    double value = 0;
    const auto [stop, error] = std::from_chars(first, last, value);
    // from_chars reports overflow and underflow with the same error and leaves value untouched, so
    // too_large must tell them apart. "-1e400" becomes negative infinity and "1e-400" becomes
    // zero.
    if (error == std::errc::result_out_of_range) {
        const bool negative = first != last && *first == '-';
        const char* digits = negative ? first + 1 : first;
        const double magnitude = too_large(digits, last) ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -magnitude : magnitude;
    }
    // Reached when the text is empty or does not begin with a number.
    if (error != std::errc())
        return 0;
    (void)stop;
    return value;
}
