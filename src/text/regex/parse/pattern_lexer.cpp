// The pattern lexers: tokens outside and inside bracket expressions, escapes and digit runs.
#include "text/regex/parse/parse_state.h"

namespace {

using tk = regex_token_kind;

regex_token make_token(tk kind, size_t start, uint32_t value = 0) {
    regex_token t;
    t.kind = kind;
    t.value = value;
    t.start = start;
    return t;
}

// The value of c in base, or -1 when it is no digit there: '7' gives 7 in base 8, '8' gives -1.
// Letters count in base 16 alone.
int digit_value(char32_t c, uint32_t base) {
    int v = -1;
    if (c >= '0' && c <= '9') {
        v = static_cast<int>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
        v = static_cast<int>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
        v = static_cast<int>(c - 'A' + 10);
    }
    return v >= 0 && static_cast<uint32_t>(v) < base ? v : -1;
}

const char* digit_message(uint32_t base) {
    switch (base) {
    case 8:
        return "Invalid octal digit";
    case 10:
        return "Invalid decimal digit";
    default:
        return "Invalid hex digit";
    }
}

// Called between tokens outside classes, so blanks and # inside brackets stay literal even with
// option x. A # comment stops at the newline, which the outer loop then skips as a blank; one that
// runs to the end of the pattern is no error.
void skip_extended_space(regex_parser& p) {
    while (!p.at_end()) {
        const char32_t c = p.peek();
        if ((c >= 9 && c <= 13) || c == ' ') {
            ++p.cursor;
        } else if (c == '#') {
            while (!p.at_end() && p.peek() != '\n') {
                ++p.cursor;
            }
        } else {
            return;
        }
    }
}

// {m,n} after the {; a { that starts no repeat is a literal.
regex_token lex_brace(regex_parser& p, size_t brace) {
    size_t close = brace + 1;
    // At most 11 code points may lie between the braces. This bound also keeps the digit runs far
    // from overflowing 64 bits and the token length within its 8-bit field.
    while (close < p.end && close <= brace + 12 && p.pattern[close] != '}') {
        ++close;
    }
    // With no } in reach, or with {}, the cursor has not moved past the {, so what follows it is
    // lexed as ordinary pattern text. Once a } is found the content must be a repeat: {a} is an
    // error, not a literal.
    if (close >= p.end || close > brace + 12 || close == brace + 1) {
        return make_token(tk::literal, brace, '{');
    }
    size_t comma = brace + 1;
    while (comma < close && p.pattern[comma] != ',') {
        ++comma;
    }
    const size_t min_begin = brace + 1;
    p.cursor = min_begin;
    // An empty run of digits parses as 0, so {,5} has minimum 0. Without a comma the scan stopped
    // at close and the whole content is the minimum.
    const uint64_t minimum = parse_digits(p, comma - min_begin, 10);
    if (p.failed()) {
        return make_token(tk::end, p.end);
    }
    if (minimum > 999) {
        p.fail(min_begin, "Repeat must be less than 1,000");
        return make_token(tk::end, p.end);
    }
    uint64_t maximum = minimum;
    bool written_maximum = true;
    if (comma < close) {
        p.cursor = comma + 1;
        // {3,} has no digits after the comma. Its maximum also parses as 0, so this flag is what
        // tells it from {3,0}, which fails as smaller than the minimum.
        written_maximum = close > comma + 1;
        maximum = parse_digits(p, close - comma - 1, 10);
        if (p.failed()) {
            return make_token(tk::end, p.end);
        }
        if (written_maximum && maximum >= 1000) {
            p.fail(comma + 1, "Repeat must be less than 1,000");
            return make_token(tk::end, p.end);
        }
        if (written_maximum && maximum < minimum) {
            p.fail(comma + 1, "Maximum repeat is smaller than minimum");
            return make_token(tk::end, p.end);
        }
    }
    p.cursor = close + 1;
    regex_token t = make_token(tk::repeat, brace);
    // A ? makes the repeat lazy. A + is not taken here, so in a{2}+ it comes back as a plus token
    // of its own.
    if (p.peek() == '?') {
        ++p.cursor;
        t.kind = tk::lazy_repeat;
    }
    // Counts the braces and a lazy ?: {2,5}? has length 6. The longest form is 14.
    t.length = static_cast<uint8_t>(p.cursor - brace);
    t.minimum = static_cast<uint16_t>(minimum);
    // A maximum of 0 stands for no upper bound, which leaves {0} and {0,0} ambiguous; value 1
    // marks those. {0,} therefore gives maximum 0 with value 0, and {0} gives maximum 0 with value
    // 1.
    t.maximum = written_maximum ? static_cast<uint16_t>(maximum) : 0;
    t.value = written_maximum && maximum == 0 ? 1 : 0;
    return t;
}

// After "(?"; reads option letters up to : or ).
regex_token lex_options(regex_parser& p, size_t open, uint32_t options) {
    bool clearing = false;
    while (!p.at_end()) {
        const char32_t c = p.pattern[p.cursor];
        ++p.cursor;
        uint32_t bit = 0;
        switch (c) {
        case ':':
            return make_token(tk::option_group, open, options);
        case ')':
            return make_token(tk::option_change, open, options);
        case '-':
            clearing = true;
            continue;
        case 'i':
            bit = option_ignore_case;
            break;
        case 'm':
            bit = option_multiline;
            break;
        case 'x':
            bit = option_extended;
            break;
        default:
            // The cursor has already passed the letter, so the error points one back.
            p.fail(p.cursor - 1, "Undefined group option");
            return make_token(tk::end, p.end);
        }
        options = clearing ? options & ~bit : options | bit;
    }
    // An option group cut off by the end of the pattern is not a complete pattern.
    p.fail(p.end, "Unexpected EOF");
    return make_token(tk::end, p.end);
}

// After the "(". Comments are skipped by the caller's loop (null kind end with cursor moved).
regex_token lex_group(regex_parser& p, size_t open, uint32_t options, bool& was_comment) {
    was_comment = false;
    if (p.peek() != '?') {
        return make_token(tk::group, open);
    }
    const char32_t c = p.peek(1);
    switch (c) {
    case '!':
        p.cursor += 2;
        return make_token(tk::negative_lookahead, open);
    case '=':
        p.cursor += 2;
        return make_token(tk::lookahead, open);
    case ':':
        p.cursor += 2;
        return make_token(tk::non_capturing_group, open);
    case '#':
        p.cursor += 2;
        // The first ) ends the comment; neither a backslash nor a nested ( changes that.
        while (!p.at_end() && p.peek() != ')') {
            ++p.cursor;
        }
        if (p.at_end()) {
            p.fail(p.end, "Unexpected EOF while looking for end of comment");
            return make_token(tk::end, p.end);
        }
        ++p.cursor;
        was_comment = true;
        return make_token(tk::end, open);
    case '<':
        // Tells (?<= and (?<! from a named capture, for the sake of the message; all three fail.
        if (p.peek(2) == '=') {
            p.fail(open, "Look behind is not supported");
        } else if (p.peek(2) == '!') {
            p.fail(open, "Negative look behind is not supported");
        } else {
            p.fail(open, "Named captures are not supported");
        }
        return make_token(tk::end, p.end);
    case '>':
        p.fail(open, "Atomic groups are not supported");
        return make_token(tk::end, p.end);
    default:
        // Any letter starts an option list, so an unknown one is named as such.
        if (c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            // Steps over the ? alone, so that lex_options reads the first letter or - itself.
            p.cursor += 1;
            return lex_options(p, open, options);
        }
        // The ? then fails as a quantifier with nothing to repeat.
        return make_token(tk::group, open);
    }
}

} // namespace

// Reads exactly count digits at the cursor and moves past them. On a bad digit the error points at
// that digit and the result is 0, so callers check failed() to tell it from a real 0. A count of 0
// succeeds with 0. The value is not checked for overflow; callers here pass at most 11 decimal, 8
// hex or 3 octal digits.
uint64_t parse_digits(regex_parser& p, size_t count, uint32_t base) {
    // Compared as a remainder, which needs the cursor to be no further than end, as the
    // subtraction is unsigned. It also keeps the loop's reads inside the pattern.
    if (p.end - p.cursor < count) {
        p.fail(p.cursor, "Unexpected EOF");
        return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        const int d = digit_value(p.pattern[p.cursor + i], base);
        if (d < 0) {
            p.fail(p.cursor + i, digit_message(base));
            return 0;
        }
        value = value * base + static_cast<uint64_t>(d);
    }
    p.cursor += count;
    return value;
}

namespace {

// Without a brace exactly two hex digits are taken, so \x414 is A followed by a literal 4. With
// braces one to eight digits are allowed, as in \x{1F600}.
regex_token lex_hex_escape(regex_parser& p, size_t backslash) {
    if (p.peek() != '{') {
        const uint64_t value = parse_digits(p, 2, 16);
        return make_token(p.failed() ? tk::end : tk::literal, backslash, static_cast<uint32_t>(value));
    }
    const size_t brace = p.cursor;
    size_t close = brace + 1;
    // The } may stand at most 9 code points after the {, which leaves room for 8 digits. Their
    // value fits 32 bits, so the cast at the end loses nothing.
    while (close < p.end && close <= brace + 9 && p.pattern[close] != '}') {
        ++close;
    }
    if (close >= p.end || close > brace + 9) {
        p.fail(std::min(p.end, brace + 9), "Expected }");
        return make_token(tk::end, p.end);
    }
    if (close == brace + 1) {
        p.fail(close, "Expected hex digit");
        return make_token(tk::end, p.end);
    }
    p.cursor = brace + 1;
    const uint64_t value = parse_digits(p, close - brace - 1, 16);
    if (p.failed()) {
        return make_token(tk::end, p.end);
    }
    // No text holds a larger code point, and the program's operands could not carry it.
    if (value > 0x10FFFF) {
        p.fail(backslash, "Code point out of range");
        return make_token(tk::end, p.end);
    }
    p.cursor = close + 1;
    return make_token(tk::literal, backslash, static_cast<uint32_t>(value));
}

// \cx, \C-x: the control code of x; false when x has none.
bool control_value(regex_parser& p, uint32_t& value) {
    if (p.at_end()) {
        return false;
    }
    char32_t x = p.pattern[p.cursor++];
    // Lowercase folds to uppercase first, so \ca and \cA agree.
    if (x >= 'a' && x <= 'z') {
        x -= 'a' - 'A';
    }
    // Flipping bit 0x40 maps @ to _ (0x40 to 0x5F) onto 0 to 31: A is 0x41 and gives 1, [ is 0x5B
    // and gives 27. Anything else ends above 31 and is refused, such as ?, where 0x3F gives 0x7F.
    value = static_cast<uint32_t>(x) ^ 0x40u;
    return value <= 31;
}

} // namespace

// Shared by both lexers, after each has handled the escapes that mean something else in its
// context. The escaped code point is read back from cursor - 1, so the caller must have consumed
// it.
regex_token parse_escape(regex_parser& p, size_t backslash) {
    const char32_t c = p.pattern[p.cursor - 1];
    uint32_t value = 0;
    switch (c) {
    case '0': {
        // Steps back so that the 0 itself counts as the first of three octal digits: \012 is 10,
        // and the largest is \077, 63. Two more octal digits must follow, so a bare \0 is an
        // error.
        --p.cursor;
        value = static_cast<uint32_t>(parse_digits(p, 3, 8));
        return make_token(p.failed() ? tk::end : tk::literal, backslash, value);
    }
    case 'x':
        return lex_hex_escape(p, backslash);
    case 'c':
        if (!control_value(p, value)) {
            p.fail(backslash, "Invalid escape");
            return make_token(tk::end, p.end);
        }
        return make_token(tk::literal, backslash, value);
    case 'C':
    case 'M':
        if (p.peek() != '-') {
            p.fail(backslash, "Invalid escape");
            return make_token(tk::end, p.end);
        }
        ++p.cursor;
        if (!control_value(p, value)) {
            p.fail(backslash, "Invalid escape");
            return make_token(tk::end, p.end);
        }
        // \M-x is the control code with the high bit set: \M-a gives 1 | 0x80, which is 0x81.
        return make_token(tk::literal, backslash, c == 'M' ? value | 0x80 : value);
    case 't':
        return make_token(tk::literal, backslash, 9);
    case 'n':
        return make_token(tk::literal, backslash, 10);
    case 'v':
        return make_token(tk::literal, backslash, 11);
    case 'f':
        return make_token(tk::literal, backslash, 12);
    case 'r':
        return make_token(tk::literal, backslash, 13);
    case 'e':
        return make_token(tk::literal, backslash, 27);
    // Backspace, reached from inside a class; outside one, next_regex_token has already turned \b
    // into a word boundary.
    case 'b':
        return make_token(tk::literal, backslash, 8);
    case 'w':
        return make_token(tk::escape_word, backslash);
    case 'W':
        return make_token(tk::escape_not_word, backslash);
    case 's':
        return make_token(tk::escape_space, backslash);
    case 'S':
        return make_token(tk::escape_not_space, backslash);
    case 'd':
        return make_token(tk::escape_digit, backslash);
    case 'D':
        return make_token(tk::escape_not_digit, backslash);
    case 'h':
        return make_token(tk::escape_hex, backslash);
    case 'H':
        return make_token(tk::escape_not_hex, backslash);
    case 'p':
    case 'P': {
        if (p.peek() != '{') {
            p.fail(backslash, "Expected {");
            return make_token(tk::end, p.end);
        }
        ++p.cursor;
        // Each of P and ^ flips the sense, so \P{^L} is the same as \p{L}. The cursor is left at
        // the name's first code point, where parse_category expects it and from where it looks
        // back for the ^.
        bool negated = c == 'P';
        if (p.peek() == '^') {
            ++p.cursor;
            negated = !negated;
        }
        return make_token(negated ? tk::negated_category : tk::category, backslash);
    }
    default:
        // Any other escaped code point stands for itself. This is how \. or \[ lose their special
        // meaning, and why \q is simply q.
        return make_token(tk::literal, backslash, static_cast<uint32_t>(c));
    }
}

// Returns the next token outside brackets. The options come from the caller on each call, so an
// option_change token takes effect when the caller passes its value back in. The loop repeats
// solely to pass over (?#...) comments.
regex_token next_regex_token(regex_parser& p, uint32_t options) {
    for (;;) {
        if (options & option_extended) {
            skip_extended_space(p);
        }
        if (p.at_end()) {
            return make_token(tk::end, p.end);
        }
        const size_t start = p.cursor;
        const char32_t c = p.pattern[p.cursor++];
        const char32_t next = p.peek();
        // A ? or + right after a quantifier belongs to it: a+? is one lazy_plus, a++ one
        // possessive_plus. Whether there is anything to repeat is not checked here.
        if (c == '?' || c == '*' || c == '+') {
            static constexpr tk lazy[] = {tk::lazy_optional, tk::lazy_star, tk::lazy_plus};
            static constexpr tk possessive[] = {tk::possessive_optional, tk::possessive_star,
                                                tk::possessive_plus};
            static constexpr tk plain[] = {tk::optional, tk::star, tk::plus};
            // The index follows the order of the three tables: ?, *, +.
            const int which = c == '?' ? 0 : c == '*' ? 1 : 2;
            if (next == '?') {
                ++p.cursor;
                return make_token(lazy[which], start);
            }
            if (next == '+') {
                ++p.cursor;
                return make_token(possessive[which], start);
            }
            return make_token(plain[which], start);
        }
        switch (c) {
        case '$':
            return make_token(tk::line_end, start);
        case ')':
            return make_token(tk::close, start);
        case '.':
            return make_token(options & option_multiline ? tk::any_dot : tk::any_but_newline, start);
        case '^':
            return make_token(tk::line_begin, start);
        case '|':
            return make_token(tk::bar, start);
        case '[':
            // The ^ is consumed with the bracket, so the class's own tokens start right after it
            // and a ] there still counts as first.
            if (next == '^') {
                ++p.cursor;
                return make_token(tk::class_open_negated, start);
            }
            return make_token(tk::class_open, start);
        case '{':
            return lex_brace(p, start);
        case '(': {
            bool was_comment = false;
            regex_token t = lex_group(p, start, options, was_comment);
            if (was_comment) {
                // Goes round again instead of returning, so that with option x the blanks after
                // the comment are skipped too.
                continue;
            }
            return t;
        }
        case '\\': {
            if (p.at_end()) {
                p.fail(p.end, "Unexpected EOF");
                return make_token(tk::end, p.end);
            }
            const char32_t e = p.pattern[p.cursor++];
            // \0 is left out because it starts an octal escape. Inside a class this test does not
            // apply, and [\1] holds the character 1.
            if (e >= '1' && e <= '9') {
                p.fail(start, "Back references are unsupported");
                return make_token(tk::end, p.end);
            }
            switch (e) {
            case 'k':
                p.fail(start, "\\k is unsupported");
                return make_token(tk::end, p.end);
            case 'g':
                p.fail(start, "\\g is unsupported");
                return make_token(tk::end, p.end);
            case 'G':
                p.fail(start, "\\G is unsupported");
                return make_token(tk::end, p.end);
            case 'A':
                return make_token(tk::text_begin, start);
            case 'B':
                return make_token(tk::not_word_boundary, start);
            case 'Z':
            case 'z':
                return make_token(tk::text_end, start);
            // Has to be caught before parse_escape, which would return a backspace.
            case 'b':
                return make_token(tk::word_boundary, start);
            default:
                return parse_escape(p, start);
            }
        }
        default:
            return make_token(tk::literal, start, static_cast<uint32_t>(c));
        }
    }
}

// Returns the next token inside brackets. previous is the kind of the token before it, or the
// opener at the start. Reaching the end of the pattern yields the end token without an error,
// which parse_char_class then reports.
regex_token next_class_token(regex_parser& p, regex_token_kind previous) {
    if (p.at_end()) {
        return make_token(tk::end, p.end);
    }
    const size_t start = p.cursor;
    const char32_t c = p.pattern[p.cursor++];
    const char32_t next = p.peek();
    switch (c) {
    case '-':
        // A - makes a range just after a single literal, and not when the class or the left side
        // of && ends right behind it. So [-a], [a-] and [a-&&b] hold a literal -, and so does
        // [\d-z].
        if (previous != tk::literal || next == ']' || (next == '&' && p.peek(1) == '&')) {
            return make_token(tk::literal, start, '-');
        }
        return make_token(tk::class_range, start);
    case '\\':
        if (p.at_end()) {
            p.fail(p.end, "Unexpected EOF");
            return make_token(tk::end, p.end);
        }
        ++p.cursor;
        return parse_escape(p, start);
    case ']':
        // A ] in first place is literal: []a] holds ] and a, and [^]] excludes ]. Right after &&
        // it closes the class, as previous is then class_and.
        if (previous == tk::class_open || previous == tk::class_open_negated) {
            return make_token(tk::literal, start, ']');
        }
        return make_token(tk::class_close, start);
    case '[':
        if (next == ':') {
            size_t close = p.cursor + 1;
            // Stops at the :] or, when there is none, where close + 1 reaches the end.
            while (close + 1 < p.end && !(p.pattern[close] == ':' && p.pattern[close + 1] == ']')) {
                ++close;
            }
            // Covers both a missing :] and one that ends the pattern, since the enclosing class
            // still needs its own ]. In [[:alpha:] close is 8 and the end 10, so 10 >= 10 fails.
            if (close + 2 >= p.end) {
                p.fail(p.end, "Unclosed POSIX bracket in character class");
                return make_token(tk::end, p.end);
            }
            // Just past the :], the position from which parse_char_class cuts out the name.
            p.cursor = close + 2;
            return make_token(tk::posix_class, start);
        }
        if (next == '^') {
            ++p.cursor;
            return make_token(tk::class_open_negated, start);
        }
        return make_token(tk::class_open, start);
    case '&':
        // A single & is literal, so [a&b] holds three characters.
        if (next == '&') {
            ++p.cursor;
            return make_token(tk::class_and, start);
        }
        return make_token(tk::literal, start, '&');
    default:
        return make_token(tk::literal, start, static_cast<uint32_t>(c));
    }
}
