// Parsing of person lines.
#include "ostrel/objects/signature.h"

namespace ostrel {

namespace {

// Reads a person line in one pass from left to right: the name up to '<', the e-mail up to '>',
// then the seconds and the zone. The helpers take a position and an end and return the new
// position, never going past the end. When a bracket is missing, parsing stops there and the
// numbers keep their zeros.
bool is_whitespace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const char* skip_whitespace(const char* p, const char* end) {
    while (p < end && is_whitespace(*p))
        ++p;
    return p;
}

// An optional sign and decimal digits, wrapping on overflow; 0 when there are none.
const char* read_signed_number(const char* p, const char* end, int64_t* value) {
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Unsigned, so that too many digits wrap instead of overflowing a signed value, which would be
    // undefined.
    uint64_t magnitude = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
        ++p;
    }
    *value = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
    return p;
}

} // namespace

signature parse_signature(substring text) {
    signature result;
    const char* p = skip_whitespace(text.begin, text.end);
    const char* end = text.end;
    const char* open = p;
    while (open < end && *open != '<')
        ++open;
    const char* name_end = open;
    while (name_end > p && (name_end[-1] == ' ' || name_end[-1] == '\t'))
        --name_end;
    result.name = substring(p, name_end);
    // Without a '<' the whole text, trimmed, is the name and the e-mail is an empty view at the
    // end.
    if (open == end) {
        result.email = substring(end, end);
        return result;
    }
    const char* email_begin = open + 1;
    const char* close = email_begin;
    while (close < end && *close != '>')
        ++close;
    result.email = substring(email_begin, close);
    if (close == end)
        return result;

    p = skip_whitespace(close + 1, end);
    p = read_signed_number(p, end, &result.seconds);
    p = skip_whitespace(p, end);
    int64_t zone = 0;
    read_signed_number(p, end, &zone);
    // hhmm: C++ division truncates toward zero, so a negative zone keeps its sign in both parts.
    const int64_t minutes = (zone / 100) * 60 + zone % 100;
    // "-0330" reads as -330: -3 hours give -180, the remainder -30, together -210 minutes.
    result.offset_minutes = static_cast<int16_t>(minutes);
    return result;
}

} // namespace ostrel
