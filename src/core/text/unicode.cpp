// Conversions between UTF-8, UTF-16 and code points.
#include "core/text/unicode.h"

#include "core/text/inline_buffer.h"
#include "core/text/utf8_decode.h"

namespace {

bool is_surrogate(uint32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}
bool is_high_surrogate(uint32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(uint32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Bytes utf8_encode writes for c (values above U+10FFFF become the three bytes of U+FFFD).
size_t utf8_size(uint32_t c) {
    // The limits must stay in step with utf8_encode, because output buffers are sized and room is
    // checked from this result. Surrogates count as three bytes, which is what utf8_encode writes
    // for them.
    if (c < 0x80) {
        return 1;
    }
    if (c < 0x800) {
        return 2;
    }
    if (c < 0x10000 || c > 0x10FFFF) {
        return 3;
    }
    return 4;
}

const uint8_t* bytes_of(const char* p) {
    return reinterpret_cast<const uint8_t*>(p);
}

// Where a rejected sequence is reported: at the rejected byte when it could start something new
// (above 0x3F), otherwise at the nearest earlier byte above 0x3F that this call has seen.
const char* reject_position(const char* start, const char* rejected) {
    // For E2 28 the rejected 28 is not above 0x3F, so the position goes back to E2. For C3 41 it
    // is the 41 itself, where decoding can start again.
    if (static_cast<uint8_t>(*rejected) > 0x3F) {
        return rejected;
    }
    for (const char* p = rejected; p > start;) {
        --p;
        if (static_cast<uint8_t>(*p) >= 0x40) {
            return p;
        }
    }
    return start;
}

// The shared loop of convert_utf8_to_utf32 and convert_utf8_to_utf16; Sink::room(c) tells whether
// the output has space for c and Sink::put(c) writes it.
template <class Sink>
conversion_status convert_from_utf8(const char*& in, const char* in_end, Sink& sink) {
    const char* const start = in;
    const char* p = in;
    // The first byte of the sequence being decoded. On a full output or an unfinished sequence, in
    // goes back here, so the caller can resume with the whole sequence.
    const char* sequence_start = p;
    uint32_t state = utf8_accept;
    uint32_t code_point = 0;
    while (p < in_end) {
        if (state == utf8_accept) {
            // ASCII runs bypass the automaton. room(0) stands for any ASCII byte, as each takes
            // one output element. When the room runs out, the next byte goes through the automaton
            // below and ends in output_full.
            while (p < in_end && static_cast<uint8_t>(*p) < 0x80 && sink.room(0)) {
                sink.put(static_cast<uint8_t>(*p++));
            }
            if (p == in_end) {
                break;
            }
            sequence_start = p;
        }
        utf8_decode_step(state, code_point, static_cast<uint8_t>(*p));
        // Code points decoded before the rejected sequence have already been written and stay in
        // the output.
        if (state == utf8_reject) {
            in = reject_position(start, p);
            return conversion_status::illegal;
        }
        ++p;
        if (state != utf8_accept) {
            continue;
        }
        // Room is tested only once the code point is complete, since its value decides how many
        // units it needs. Nothing of it has been written yet, so going back to sequence_start
        // neither loses nor repeats output.
        if (!sink.room(code_point)) {
            in = sequence_start;
            return conversion_status::output_full;
        }
        sink.put(code_point);
    }
    // The input ended inside a sequence. For 61 E2 82 the "a" is written and in is left at E2, so
    // the caller can supply the rest and call again.
    if (state != utf8_accept) {
        in = sequence_start;
        return conversion_status::incomplete;
    }
    in = in_end;
    return conversion_status::ok;
}

struct utf32_sink {
    // A reference to the caller's pointer, so that each put advances the caller's output position.
    char32_t*& out;
    char32_t* end;
    bool room(uint32_t) const { return out < end; }
    void put(uint32_t c) { *out++ = c; }
};

struct utf16_sink {
    char16_t*& out;
    char16_t* end;
    // A code point above U+FFFF needs two free units; with only one left nothing is written, so a
    // surrogate pair is not split.
    bool room(uint32_t c) const { return end - out >= (c > 0xFFFF ? 2 : 1); }
    void put(uint32_t c) { out = utf16_encode(c, out); }
};

// Decodes with the automaton, handing each code point to emit (at most one per input byte). False
// when a byte is rejected; an unfinished sequence at the end is dropped.
template <class Emit>
bool decode_whole(substring text, Emit emit) {
    const uint8_t* p = bytes_of(text.begin);
    const uint8_t* end = bytes_of(text.end);
    while (p < end && *p < 0x80) {
        emit(*p++);
    }
    uint32_t state = utf8_accept;
    uint32_t code_point = 0;
    for (; p < end; ++p) {
        // The state test matters: an ASCII byte inside an unfinished sequence must reach the
        // automaton instead of being emitted as a character.
        if (state == utf8_accept && *p < 0x80) {
            emit(*p);
            continue;
        }
        utf8_decode_step(state, code_point, *p);
        if (state == utf8_accept) {
            emit(code_point);
        } else if (state == utf8_reject) {
            // Code points emitted before this byte are not taken back, so callers have to discard
            // them.
            return false;
        }
    }
    return true;
}

} // namespace

// out needs room for up to four bytes. invalid is only ever set, never cleared, so the caller must
// start it at false and can use one flag over many calls.
size_t utf8_encode(uint32_t c, char* out, bool& invalid) {
    auto* o = reinterpret_cast<uint8_t*>(out);
    if (c < 0x80) {
        o[0] = static_cast<uint8_t>(c);
        return 1;
    }
    if (c < 0x800) {
        // The lead byte takes the bits above the low six: U+00E9 gives C3 A9.
        o[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
        o[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c <= 0xFFFF) {
        // A surrogate is flagged but still written as three bytes; the lenient conversions below
        // rely on that.
        if (is_surrogate(c)) {
            invalid = true;
        }
        // Four, six and six bits: U+20AC gives E2 82 AC.
        o[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
        o[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        o[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 3;
    }
    if (c <= 0x10FFFF) {
        // Three bits, then three times six: U+1F600 gives F0 9F 98 80.
        o[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
        o[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
        o[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        o[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        return 4;
    }
    // Every value above U+10FFFF, 2^31 and more included, becomes the replacement character.
    invalid = true;
    o[0] = 0xEF;
    o[1] = 0xBF;
    o[2] = 0xBD;
    return 3;
}

// out needs five bytes, four for the longest form and one for the NUL. An invalid code point
// leaves an empty string.
bool utf8_encode_terminated(uint32_t code_point, char* out) {
    bool invalid = false;
    const size_t n = utf8_encode(code_point, out, invalid);
    if (invalid) {
        out[0] = '\0';
        return false;
    }
    out[n] = '\0';
    return true;
}

size_t utf8_encode_checked(uint32_t code_point, char* out) {
    bool invalid = false;
    const size_t n = utf8_encode(code_point, out, invalid);
    // The 0 only tells the caller to ignore out; utf8_encode has already written bytes there.
    return invalid ? 0 : n;
}

char16_t* utf16_encode(uint32_t c, char16_t* out) {
    // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset in the same addition. U+1F600
    // gives 0x7D + 0xD7C0 = D83D and 0x200 | 0xDC00 = DE00. Values are not checked: a lone
    // surrogate passes through as one unit.
    if (c > 0xFFFF) {
        *out++ = static_cast<char16_t>((c >> 10) + 0xD7C0);
        *out++ = static_cast<char16_t>((c & 0x3FF) | 0xDC00);
        return out;
    }
    *out++ = static_cast<char16_t>(c);
    return out;
}

// Returns 0 when code_point is ready, 1 when a high surrogate was stored and its partner is
// awaited, and 12 for a unit that does not fit. code_point is written only with 0. pending_high
// must start at 0, which means none pending and is no surrogate value.
uint32_t utf16_decode_step(uint32_t& pending_high, char16_t unit, uint32_t& code_point) {
    if (pending_high == 0) {
        if (!is_surrogate(unit)) {
            code_point = unit;
            return 0;
        }
        if (is_high_surrogate(unit)) {
            pending_high = unit;
            return 1;
        }
        return 12;
    }
    // pending_high keeps its value on this path, so a caller that wants to go on must clear it
    // first.
    if (!is_low_surrogate(unit)) {
        return 12;
    }
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    code_point = 0x10000 + ((pending_high - 0xD800) << 10) + (unit - 0xDC00u);
    pending_high = 0;
    return 0;
}

conversion_status convert_utf8_to_utf32(const char*& in, const char* in_end, char32_t*& out,
                                        char32_t* out_end, bool /*lenient*/) {
    // The automaton never yields a surrogate or a value above U+10FFFF, so both modes agree.
    if (in == in_end) {
        return conversion_status::ok;
    }
    utf32_sink sink{out, out_end};
    return convert_from_utf8(in, in_end, sink);
}

conversion_status convert_utf8_to_utf16(const char*& in, const char* in_end, char16_t*& out,
                                        char16_t* out_end, bool /*lenient*/) {
    if (in == in_end) {
        return conversion_status::ok;
    }
    utf16_sink sink{out, out_end};
    return convert_from_utf8(in, in_end, sink);
}

conversion_status convert_utf16_to_utf8(const char16_t*& in, const char16_t* in_end, char*& out,
                                        char* out_end, bool lenient) {
    while (in < in_end) {
        uint32_t c = *in;
        size_t consumed = 1;
        if (is_high_surrogate(c)) {
            // The partner may come with the next input, so this is incomplete even in lenient
            // mode, and in stays at the high surrogate.
            if (in + 1 == in_end) {
                return conversion_status::incomplete;
            }
            // Without a low surrogate after it, a high one passes alone in lenient mode: consumed
            // stays 1 and the next unit is judged separately.
            if (is_low_surrogate(in[1])) {
                c = 0x10000 + ((c - 0xD800) << 10) + (in[1] - 0xDC00u);
                consumed = 2;
            } else if (!lenient) {
                return conversion_status::illegal;
            }
        } else if (is_low_surrogate(c) && !lenient) {
            return conversion_status::illegal;
        }
        // Tested before anything is written, so in and out stop together at a character boundary
        // and the call can be repeated with more room.
        if (static_cast<size_t>(out_end - out) < utf8_size(c)) {
            return conversion_status::output_full;
        }
        // The flag is not read: a value built from UTF-16 cannot exceed U+10FFFF, and lone
        // surrogates get here only when lenient allows them.
        bool invalid = false;
        out += utf8_encode(c, out, invalid);
        in += consumed;
    }
    return conversion_status::ok;
}

conversion_status convert_utf32_to_utf8(const char32_t*& in, const char32_t* in_end, char*& out,
                                        char* out_end, bool lenient) {
    bool above_maximum = false;
    while (in < in_end) {
        const uint32_t c = *in;
        if (is_surrogate(c) && !lenient) {
            return conversion_status::illegal;
        }
        if (static_cast<size_t>(out_end - out) < utf8_size(c)) {
            return conversion_status::output_full;
        }
        bool invalid = false;
        out += utf8_encode(c, out, invalid);
        // A value above U+10FFFF does not stop the loop: it is written as U+FFFD and the call ends
        // as illegal with all input consumed. A surrogate in strict mode instead stops with in
        // pointing at it.
        above_maximum = above_maximum || c > 0x10FFFF;
        ++in;
    }
    return above_maximum ? conversion_status::illegal : conversion_status::ok;
}

size_t utf8_length(substring text) {
    size_t count = 0;
    // 0 stands for empty text as well as for text with a rejected byte.
    return decode_whole(text, [&](uint32_t) { ++count; }) ? count : 0;
}

std::u32string utf8_to_utf32(substring text) {
    // The first pass validates and counts, so the second fills exactly count elements and its
    // result needs no check. Rejected text gives an empty string.
    const size_t count = utf8_length(text);
    if (count == 0) {
        return {};
    }
    std::u32string result(count, U'\0');
    size_t i = 0;
    decode_whole(text, [&](uint32_t c) { result[i++] = c; });
    return result;
}

// slots must hold one element per byte of text, the most that decoding can yield. Rejected text
// gives a null range, while empty text gives an empty range at slots.
u32_range utf8_decode_into(substring text, char32_t* slots) {
    char32_t* out = slots;
    if (!decode_whole(text, [&](uint32_t c) { *out++ = c; })) {
        return {};
    }
    return {slots, out};
}

u32_range utf8_to_utf32_buffer(substring text, inline_buffer& buffer) {
    // Sized for the all-ASCII case and not shrunk afterwards, so only the returned range tells how
    // much was decoded. The range points into buffer and lasts only as long as its contents stay
    // in place.
    buffer.resize(text.length() * sizeof(char32_t));
    return utf8_decode_into(text, reinterpret_cast<char32_t*>(buffer.data()));
}

u16_range utf8_to_utf16_range(substring text, inline_buffer& buffer) {
    // One unit per byte is enough: only four-byte sequences yield two units.
    buffer.resize(text.length() * sizeof(char16_t));
    auto* const first = reinterpret_cast<char16_t*>(buffer.data());
    char16_t* out = first;
    if (!decode_whole(text, [&](uint32_t c) { out = utf16_encode(c, out); })) {
        buffer.resize(0);
        return {};
    }
    // Here the buffer is cut to the units written. Returning first and out afterwards relies on
    // the storage staying in place when the size shrinks.
    buffer.resize(static_cast<size_t>(out - first) * sizeof(char16_t));
    return {first, out};
}

// UTF-8 never takes fewer bytes than UTF-16 takes units, so one unit per byte is always room
// enough for the fixed-size conversion below.
std::u16string utf8_to_utf16(substring text) {
    std::u16string result(text.length(), u'\0');
    // A failed conversion returns 0 units, which makes the result empty.
    result.resize(utf8_to_utf16_fixed(text.begin, text.length(), result.data(), result.size()));
    return result;
}

size_t utf8_to_utf16_buffer(const char* text, size_t length, inline_buffer& buffer) {
    buffer.resize(length * sizeof(char16_t));
    const size_t units =
        utf8_to_utf16_fixed(text, length, reinterpret_cast<char16_t*>(buffer.data()), length);
    buffer.resize(units * sizeof(char16_t));
    return units;
}

size_t utf8_to_utf16_fixed(const char* text, size_t length, char16_t* units, size_t capacity) {
    const char* in = text;
    char16_t* out = units;
    // Anything but ok gives 0, an unfinished sequence at the end included: 61 62 C3 yields nothing
    // here, while utf8_to_utf16_range drops the C3 and keeps "ab". On success no terminator is
    // written.
    if (convert_utf8_to_utf16(in, text + length, out, units + capacity, false) != conversion_status::ok) {
        if (capacity > 0) {
            units[0] = u'\0';
        }
        return 0;
    }
    return static_cast<size_t>(out - units);
}

substring utf16_to_utf8_buffer(const char16_t* units, size_t count, inline_buffer& buffer) {
    // A single unit takes at most three bytes, and a surrogate pair takes four for its two units,
    // so output_full cannot occur.
    buffer.resize(count * 3 + 1);
    const char16_t* in = units;
    char* out = buffer.data();
    if (convert_utf16_to_utf8(in, units + count, out, buffer.data() + buffer.size(), false) !=
        conversion_status::ok) {
        buffer.resize(0);
        return {};
    }
    buffer.resize(static_cast<size_t>(out - buffer.data()));
    return buffer.view();
}

std::string utf16_to_utf8(const char16_t* units, size_t count) {
    inline_buffer buffer;
    // to_string copies the bytes before the local buffer they lie in is destroyed.
    return utf16_to_utf8_buffer(units, count, buffer).to_string();
}

std::string utf16_to_utf8(const std::u16string& units) {
    return utf16_to_utf8(units.data(), units.size());
}

// No bound is checked: out must have the utf8_size_of_utf32 bytes of the same range. Encoding goes
// on past invalid code points and leaves the verdict to the caller.
char* utf32_encode_utf8(u32_range code_points, char* out, bool& invalid) {
    for (const char32_t* p = code_points.begin; p < code_points.end; ++p) {
        out += utf8_encode(*p, out, invalid);
    }
    return out;
}

std::string utf32_to_utf8(u32_range code_points) {
    std::string result(utf8_size_of_utf32(code_points), '\0');
    bool invalid = false;
    utf32_encode_utf8(code_points, result.data(), invalid);
    // One surrogate or value above U+10FFFF discards the whole result.
    if (invalid) {
        return {};
    }
    return result;
}

substring utf32_to_utf8_buffer(u32_range code_points, inline_buffer& buffer) {
    buffer.resize(utf8_size_of_utf32(code_points));
    bool invalid = false;
    utf32_encode_utf8(code_points, buffer.data(), invalid);
    if (invalid) {
        buffer.resize(0);
    }
    return buffer.view();
}

u16_range utf32_to_utf16_buffer(u32_range code_points, inline_buffer& buffer) {
    size_t units = 0;
    for (const char32_t* p = code_points.begin; p < code_points.end; ++p) {
        // The same test as in utf16_encode, so the second pass fills exactly the units counted
        // here.
        units += *p > 0xFFFF ? 2 : 1;
    }
    buffer.resize(units * sizeof(char16_t));
    auto* const first = reinterpret_cast<char16_t*>(buffer.data());
    char16_t* out = first;
    for (const char32_t* p = code_points.begin; p < code_points.end; ++p) {
        out = utf16_encode(*p, out);
    }
    return {first, out};
}

size_t utf8_size_of_utf32(u32_range code_points) {
    size_t size = 0;
    for (const char32_t* p = code_points.begin; p < code_points.end; ++p) {
        size += utf8_size(*p);
    }
    return size;
}

utf_sizes utf_sizes_of_utf32(u32_range code_points) {
    utf_sizes sizes;
    for (const char32_t* p = code_points.begin; p < code_points.end; ++p) {
        const uint32_t c = *p;
        sizes.utf8_bytes += utf8_size(c);
        // A value above U+10FFFF counts as U+FFFD, one unit here and three bytes above.
        sizes.utf16_units += (c >= 0x10000 && c <= 0x10FFFF) ? 2 : 1;
    }
    return sizes;
}
