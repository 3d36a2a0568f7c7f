// The tolerant JSON reader.
#include "core/json/json_reader.h"

#include "core/codec/hex_digit.h"
#include "core/text/inline_buffer.h"
#include "core/text/unicode.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// Parses JSON text by recursive descent over one shared cursor. parse_json builds a json_reader
// and asks read_value for the document; read_value dispatches on the first byte and comes back
// through read_array and read_object with a depth one higher, up to this limit. Success leaves the
// cursor behind what was read. The first call of fail keeps its message and moves the cursor to
// the end, so the outer levels unwind without reading on or replacing the error. Line breaks
// passed by skip_space update line_count and line_start, from which value positions and error
// columns are computed.
constexpr int maximum_depth = 512;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool starts_with(const char* p, const char* end, const char* word, std::size_t length) {
    // The length is compared first so that memcmp does not read beyond end; p must not be past
    // end, since the difference is cast to an unsigned type.
    return static_cast<std::size_t>(end - p) >= length && std::memcmp(p, word, length) == 0;
}

// Four hex digits at p (the caller checked that they exist and are digits).
std::uint32_t hex_unit(const char* p) {
    // The first digit is the most significant: "00E9" gives 14 << 4 | 9, which is 0xE9.
    return static_cast<std::uint32_t>(hex_digit_value(static_cast<unsigned char>(p[0])) << 12 |
                                      hex_digit_value(static_cast<unsigned char>(p[1])) << 8 |
                                      hex_digit_value(static_cast<unsigned char>(p[2])) << 4 |
                                      hex_digit_value(static_cast<unsigned char>(p[3])));
}

bool four_hex_digits(const char* p, const char* end) {
    // The length test comes first, so short text is refused before a digit beyond the end is read.
    return end - p >= 4 && is_hex_digit(p[0]) && is_hex_digit(p[1]) && is_hex_digit(p[2]) &&
           is_hex_digit(p[3]);
}

// UTF-8 of a code point; surrogates and values above U+10FFFF are refused.
bool append_utf8(inline_buffer& out, std::uint32_t code_point) {
    // Room for the four bytes of the longest UTF-8 sequence and the terminator.
    char bytes[5];
    if (!utf8_encode_terminated(code_point, bytes))
        return false;
    out.append(substring(bytes));
    return true;
}

std::int32_t pack_position(std::int32_t line, std::int64_t column) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(column) & 0xFFFF) << 16 |
                                     (static_cast<std::uint32_t>(line) & 0xFFFF));
}

// Decimal integer token (digits with an optional leading '-'); values outside 64 bits saturate.
std::int64_t convert_integer(const char* p, const char* end) {
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    std::uint64_t magnitude = 0;
    // The negative range reaches one further than the positive one, so the limit depends on the
    // sign.
    const std::uint64_t limit = negative ? std::uint64_t(INT64_MAX) + 1 : std::uint64_t(INT64_MAX);
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        // Tests before multiplying, so the magnitude cannot overflow. At 922337203685477580 a
        // following 7 still passes and gives INT64_MAX, while an 8 lowers the quotient to ...579
        // and saturates.
        if (magnitude > (limit - digit) / 10)
            return negative ? INT64_MIN : INT64_MAX;
        magnitude = magnitude * 10 + digit;
    }
    // The magnitude of INT64_MIN has no positive counterpart in 64 bits, so it cannot go through
    // the negation. A token of just "-" arrives with magnitude 0 and gives 0.
    if (negative)
        return magnitude == std::uint64_t(INT64_MAX) + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

// Nearest double of a floating token. Tokens without digits ("-.", "1e") take what their digits
// give, 0 when none; values beyond the double range become infinite or zero.
double convert_floating(const char* p, const char* end) {
    double result = 0;
    // from_chars ignores the global locale and reads the longest valid prefix, so "1e" gives 1.
    const auto [stop, status] = std::from_chars(p, end, result, std::chars_format::general);
    if (status == std::errc())
        return result;
    if (status == std::errc::result_out_of_range) {
        // from_chars leaves the value alone here; the C library tells overflow from underflow.
        static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
        // strtod_l needs terminated text, which a token in the middle of a document is not. It
        // turns 1e400 into infinity, and a token too small for a double into zero or a tiny value.
        const std::string token(p, static_cast<std::size_t>(stop - p));
        return strtod_l(token.c_str(), nullptr, c_locale);
    }
    // No digits were found; the sign is kept, so "-." gives negative zero.
    return (p < end && *p == '-') ? -0.0 : 0.0;
}

} // namespace

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

json_reader::json_reader(substring text, substring line_comment, substring block_open, substring block_close)
    : cursor(text.begin), end(text.end), line_start(text.begin), line_comment(line_comment),
      block_open(block_open), block_close(block_close) {}

bool json_reader::at(substring marker) const {
    // An empty marker would match everywhere and never advance.
    return !marker.empty() && starts_with(cursor, end, marker.begin, marker.length());
}

// Must be called with the cursor on a CR or LF, as the first byte is not checked. line_start is
// set behind the whole break, so the next line's first byte has column 0.
void json_reader::next_line() {
    const char first = *cursor;
    ++line_count;
    ++cursor;
    if (cursor < end && (*cursor == '\r' || *cursor == '\n') && *cursor != first)
        ++cursor;
    line_start = cursor;
}

void json_reader::skip_space() {
    enum { normal, in_line_comment, in_block_comment } state = normal;
    while (cursor < end) {
        const char c = *cursor;
        // Breaks are handled before the comment states are looked at, so lines inside block
        // comments are counted and later positions stay right.
        if (c == '\r' || c == '\n') {
            next_line();
            if (state == in_line_comment)
                state = normal;
            continue;
        }
        if (state == in_line_comment) {
            ++cursor;
        } else if (state == in_block_comment) {
            if (at(block_close)) {
                cursor += block_close.length();
                state = normal;
            } else {
                ++cursor;
            }
        } else if (c == ' ' || c == '\t') {
            ++cursor;
        } else if (at(line_comment)) {
            cursor += line_comment.length();
            state = in_line_comment;
        } else if (at(block_open)) {
            cursor += block_open.length();
            state = in_block_comment;
        } else {
            return;
        }
    }
}

void json_reader::fail(const char* message) {
    if (error_message)
        return;
    error_message = message;
    // The column must be taken before the cursor moves. The line is not stored: with the cursor at
    // the end no more breaks are counted, so line_count still holds the error's line when
    // parse_json reads it.
    error_column = static_cast<std::int32_t>(cursor - line_start);
    cursor = end;
}

// Copies the literal in one piece when it holds no escape. It returns false without a message when
// there is no opening quote or no closing one, leaving the cursor in place for a caller to report.
bool json_reader::read_string(std::string& out) {
    if (cursor >= end || *cursor != '"')
        return false;
    for (const char* p = cursor + 1; p < end; ++p) {
        if (*p == '"') {
            out.assign(cursor + 1, p);
            cursor = p + 1;
            return true;
        }
        if (*p == '\\' || *p == '\r' || *p == '\n')
            return read_escaped_string(p, out);
    }
    return false;
}

// The slow path from the first backslash or line break; the cursor stays on the opening quote
// until the literal is complete, so every error points at the quote.
bool json_reader::read_escaped_string(const char* p, std::string& out) {
    inline_buffer decoded;
    // Takes over the bytes the fast path has already passed, since decoding starts at p and not at
    // the quote.
    decoded.append(cursor + 1, static_cast<std::size_t>(p - (cursor + 1)));
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            out.assign(decoded.data(), decoded.size());
            cursor = p + 1;
            return true;
        }
        if (c == '\r' || c == '\n') {
            fail("Unexpected newline");
            return false;
        }
        if (c != '\\') {
            decoded.push_back(c);
            ++p;
            continue;
        }
        // A backslash as the last byte means the literal is not closed, so this ends without a
        // message like other unterminated strings.
        if (++p >= end)
            return false;
        switch (*p) {
        case '"':
        case '/':
        case '\\':
            decoded.push_back(*p);
            break;
        case 'b':
            decoded.push_back('\b');
            break;
        case 'f':
            decoded.push_back('\f');
            break;
        case 'n':
            decoded.push_back('\n');
            break;
        case 'r':
            decoded.push_back('\r');
            break;
        case 't':
            decoded.push_back('\t');
            break;
        case 'u': {
            if (!four_hex_digits(p + 1, end)) {
                fail("\\u requires exactly 4 hex digits to follow");
                return false;
            }
            std::uint32_t code_point = hex_unit(p + 1);
            // Leaves p on the last hex digit; the shared increment after the switch steps past it.
            p += 4;
            // Appended directly because in the terminated buffer used by append_utf8 a zero byte
            // would look like the end of the text.
            if (code_point == 0) {
                decoded.push_back('\0');
                break;
            }
            if (code_point >= 0xD800 && code_point <= 0xDBFF) {
                const char* low = p + 1;
                if (end - low < 6 || low[0] != '\\' || low[1] != 'u' || !four_hex_digits(low + 2, end)) {
                    fail("Invalid codepoint");
                    return false;
                }
                const std::uint32_t unit = hex_unit(low + 2);
                if (unit < 0xDC00 || unit > 0xDFFF) {
                    fail("Invalid codepoint");
                    return false;
                }
                // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                code_point = 0x10000 + ((code_point - 0xD800) << 10) + (unit - 0xDC00);
                p += 6;
            }
            // A low surrogate without a high one before it gets this far and is refused by
            // append_utf8.
            if (!append_utf8(decoded, code_point)) {
                fail("Invalid codepoint");
                return false;
            }
            break;
        }
        default:
            fail("Invalid escape");
            return false;
        }
        ++p;
    }
    return false;
}

// Takes the longest run of bytes that fits the token's form and leaves judging the next byte to
// the caller: for "1.2.3" it reads 1.2 and returns 3. The byte at start is accepted unchecked, so
// a caller first makes sure that it is a digit or a minus sign.
std::size_t read_json_number(const char* start, const char* end, value& out) {
    if (start >= end) {
        out = value();
        return 0;
    }
    enum { integer, fraction, exponent_sign, exponent_digits } state = integer;
    // Digits on either side of the point count, so "-.5" is a number, while "-e5" is refused
    // below.
    bool digit_before_exponent = is_digit(*start);
    const char* p = start + 1;
    for (; p < end; ++p) {
        const char c = *p;
        if (state == integer || state == fraction) {
            if (is_digit(c)) {
                digit_before_exponent = true;
                continue;
            }
            if (state == integer && c == '.') {
                state = fraction;
                continue;
            }
            if (c == 'e' || c == 'E') {
                state = exponent_sign;
                continue;
            }
            break;
        }
        if (state == exponent_sign) {
            // One sign or digit moves to exponent_digits, after which a second sign ends the
            // token.
            if (c == '+' || c == '-' || is_digit(c)) {
                state = exponent_digits;
                continue;
            }
            break;
        }
        if (!is_digit(c))
            break;
    }
    if (state == integer) {
        out = value(convert_integer(start, p));
        return static_cast<std::size_t>(p - start);
    }
    const bool has_exponent = state == exponent_sign || state == exponent_digits;
    if (has_exponent && !digit_before_exponent) {
        out = value();
        return 0;
    }
    out = value(convert_floating(start, p));
    return static_cast<std::size_t>(p - start);
}

bool json_reader::read_array(int depth, value& out) {
    ++cursor;
    out = value::make_array();
    // Refers to storage owned by out, so out must not be assigned again while elements are being
    // added.
    value::array& elements = out.elements();
    skip_space();
    if (cursor < end && *cursor == ']') {
        ++cursor;
        return true;
    }
    for (;;) {
        skip_space();
        if (cursor < end && *cursor == ']') { // after a trailing comma
            ++cursor;
            return true;
        }
        // The element is read in place instead of being moved in afterwards; nested calls fill
        // only this element, so the reference to it stays valid.
        elements.emplace_back();
        if (!read_value(depth + 1, elements.back())) {
            // Takes effect only if the nested call left no message, as with an unterminated
            // string; an error already recorded is kept.
            fail("Expected value");
            return false;
        }
        skip_space();
        if (cursor >= end) {
            fail("Expected character");
            return false;
        }
        if (*cursor == ',') {
            ++cursor;
            continue;
        }
        if (*cursor == ']') {
            ++cursor;
            return true;
        }
        fail("Unexpected character, expected a comma or closing bracket");
        return false;
    }
}

bool json_reader::read_object(int depth, value& out) {
    ++cursor;
    out = value::make_object();
    value::object& members = out.members();
    skip_space();
    if (cursor < end && *cursor == '}') {
        ++cursor;
        return true;
    }
    std::string key;
    for (;;) {
        skip_space();
        if (cursor >= end) {
            fail("Expected string");
            return false;
        }
        if (*cursor == '}') {
            ++cursor;
            return true;
        }
        // No message is set here: the cursor still stands where the key should begin, and an
        // enclosing level reports "Expected value" at that place.
        if (!read_string(key))
            return false;
        skip_space();
        if (cursor >= end || *cursor != ':') {
            fail("Expected ':'");
            return false;
        }
        ++cursor;
        value member;
        if (!read_value(depth + 1, member)) {
            fail("Expected value");
            return false;
        }
        // Assignment through the key means a repeated key keeps its last value.
        members[key] = std::move(member);
        skip_space();
        if (cursor >= end) {
            fail("Expected character");
            return false;
        }
        if (*cursor == '}') {
            ++cursor;
            return true;
        }
        if (*cursor == ',') {
            ++cursor;
            continue;
        }
        fail("Unexpected character, expected a comma or closing bracket");
        return false;
    }
}

bool json_reader::read_value(int depth, value& out) {
    // Bounds the recursion and so the stack use. The document has depth 1, so 512 nested arrays
    // are read if the innermost is empty, but a value inside it would have depth 513 and fails.
    if (depth > maximum_depth) {
        fail("Maximum stack depth exceeded");
        return false;
    }
    skip_space();
    // The end of the text reads as null, which makes an empty document a null value. Inside an
    // array or object the container's own end check then reports the failure.
    if (cursor >= end) {
        out = value();
        return true;
    }
    // Checked before the value is built, and a container is counted ahead of its contents: with a
    // bound of 2, [1,2] spends one on the array and one on the 1, then fails at the 2.
    if (values_left == 0) {
        fail(json_too_many_values);
        return false;
    }
    if (values_left > 0)
        --values_left;
    // Noted before the value is read, because a container that spans lines changes both line_count
    // and line_start.
    const std::int32_t line = line_count;
    const std::int64_t column = cursor - line_start;
    const char c = *cursor;
    if (c == '"') {
        // Becomes a string first, so that read_string can decode straight into its storage.
        out = value(std::string());
        if (!read_string(out.string_value()))
            return false;
    } else if (c == '[') {
        if (!read_array(depth, out))
            return false;
    } else if (c == '{') {
        if (!read_object(depth, out))
            return false;
    } else if (starts_with(cursor, end, "null", 4)) {
        out = value();
        cursor += 4;
    } else if (starts_with(cursor, end, "true", 4)) {
        out = value(true);
        cursor += 4;
    } else if (starts_with(cursor, end, "false", 5)) {
        out = value(false);
        cursor += 5;
    } else if (c == '-' || is_digit(c)) {
        // A refused token consumes nothing, so the cursor stays on it and the caller's check for a
        // comma, bracket or trailing text reports it.
        cursor += read_json_number(cursor, end, out);
    } else {
        fail("Expected value");
        return false;
    }
    // Must come last: the assignments to out above replace its position together with its content.
    out.set_position(pack_position(line, column));
    return true;
}

json_parse_result parse_json(substring text) {
    return parse_json(text, -1);
}

json_parse_result parse_json(substring text, std::int64_t max_values) {
    // The mark is removed before the reader is built, so columns on the first line do not include
    // it.
    if (text.length() >= 3 && std::memcmp(text.begin, "\xEF\xBB\xBF", 3) == 0)
        text.begin += 3;
    json_reader reader(text, "//", "/*", "*/");
    reader.values_left = max_values;
    json_parse_result parsed;
    if (!reader.read_value(1, parsed.document) && !reader.error_message)
        reader.fail("Expected value");
    // White space and comments may follow the document; after a failure the cursor is at the end
    // and this does nothing.
    reader.skip_space();
    if (reader.cursor < reader.end && !reader.error_message)
        reader.fail("Unexpected trailing characters");
    if (!reader.error_message)
        return parsed;
    // Drops what was built before the error, so a failed parse does not hand out part of a
    // document.
    parsed.document = value();
    parsed.error = json_parse_error{reader.error_message, reader.line_count, reader.error_column};
    return parsed;
}
