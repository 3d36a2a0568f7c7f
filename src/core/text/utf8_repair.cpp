// UTF-8 checks and repairs over the shared table-driven decoder.
#include "core/text/utf8_repair.h"

#include "core/text/utf8_decode.h"

namespace {

constexpr char replacement[] = "\xEF\xBF\xBD";

// The length of the well-formed sequence at p, or 0 when none starts there.
size_t sequence_length(const char* p, const char* end) {
    uint32_t state = utf8_accept, code_point = 0;
    for (const char* q = p; q < end; ++q) {
        if (utf8_decode_step(state, code_point, static_cast<uint8_t>(*q)) == utf8_accept)
            return static_cast<size_t>(q - p) + 1;
        if (state == utf8_reject)
            return 0;
    }
    // The bytes ran out inside a sequence, which counts as malformed, so a cut-off tail is
    // repaired too.
    return 0;
}

} // namespace

bool is_valid_utf8(substring text) {
    uint32_t state = utf8_accept, code_point = 0;
    for (const char* p = text.begin; p < text.end; ++p)
        if (utf8_decode_step(state, code_point, static_cast<uint8_t>(*p)) == utf8_reject)
            return false;
    return state == utf8_accept;
}

void append_utf8_repaired(substring text, std::string& out) {
    // This is only a first estimate: a replaced byte grows to three, so the string may still
    // reallocate.
    out.reserve(out.size() + text.size());
    const char* p = text.begin;
    while (p < text.end) {
        if (static_cast<uint8_t>(*p) < 0x80) {
            out.push_back(*p++);
            continue;
        }
        const size_t length = sequence_length(p, text.end);
        if (length) {
            out.append(p, length);
            p += length;
        } else {
            out.append(replacement, 3);
            // Only one byte is passed over before decoding starts afresh, so a good character
            // after a broken sequence survives: E2 82 41 gives U+FFFD twice and then "A".
            ++p;
        }
    }
}
