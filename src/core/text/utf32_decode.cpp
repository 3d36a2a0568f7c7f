// Block-wise decoding of the 40 encodings into code points.
#include "core/text/utf32_decode.h"

#include "core/text/code_page.h"
#include "core/text/gb18030.h"
#include "core/text/utf8_decode.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char32_t replacement_mark = U'?';

bool begins_with(const char* bytes, size_t length, const char* mark, size_t mark_length) {
    return length >= mark_length && memcmp(bytes, mark, mark_length) == 0;
}

size_t mark_length(character_encoding encoding) {
    switch (encoding) {
    case encoding_utf16_be_with_bom:
    case encoding_utf16_le_with_bom:
        return 2;
    case encoding_utf8_with_bom:
        return 3;
    default:
        return 0;
    }
}

const char* mark_bytes(character_encoding encoding) {
    switch (encoding) {
    case encoding_utf16_be_with_bom:
        return "\xFE\xFF";
    case encoding_utf16_le_with_bom:
        return "\xFF\xFE";
    default:
        return "\xEF\xBB\xBF";
    }
}

enum class utf8_outcome { done, invalid };

// UTF-8 from in to end. With strict set the first invalid sequence stops the loop (in stays at
// the start of the call, out is undefined); otherwise each invalid sequence, and an incomplete one
// in the final call, becomes '?' and one byte is skipped. Before the final call an incomplete
// sequence at the end stays behind in. high_seen tells whether a byte of 0x80 or above was used.
utf8_outcome decode_utf8(const char*& in, const char* end, char32_t*& out, char32_t* out_end, bool final,
                         bool strict, bool& high_seen) {
    const auto* p = reinterpret_cast<const uint8_t*>(in);
    const auto* const stop = reinterpret_cast<const uint8_t*>(end);
    char32_t* o = out;
    while (p < stop && o < out_end) {
        if (*p < 0x80) {
            *o++ = *p++;
            continue;
        }
        uint32_t state = utf8_accept;
        uint32_t code_point = 0;
        const uint8_t* q = p;
        while (q < stop) {
            utf8_decode_step(state, code_point, *q);
            if (state == utf8_reject) {
                break;
            }
            ++q;
            if (state == utf8_accept) {
                break;
            }
        }
        if (state == utf8_accept) {
            *o++ = code_point;
            high_seen = true;
            p = q;
            continue;
        }
        if (state != utf8_reject && !final) {
            break; // incomplete: the rest waits for the next block
        }
        if (strict) {
            return utf8_outcome::invalid;
        }
        *o++ = replacement_mark;
        ++p;
    }
    in = reinterpret_cast<const char*>(p);
    out = o;
    return utf8_outcome::done;
}

void decode_code_page(const code_page_table& table, const char*& in, const char* end, char32_t*& out,
                      char32_t* out_end) {
    const size_t n = std::min<size_t>(static_cast<size_t>(end - in), static_cast<size_t>(out_end - out));
    // The page as one table for the block: a lookup per byte and nothing else.
    char32_t map[256];
    for (int b = 0; b < 256; ++b) {
        map[b] = code_page_decode_byte(table, static_cast<uint8_t>(b));
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(in);
    for (size_t i = 0; i < n; ++i) {
        out[i] = map[bytes[i]];
    }
    in += n;
    out += n;
}

// Two lowercase digits per byte; a space after the odd positions of a row but the last, a line
// feed after position 15.
void write_hex_bytes(const char*& in, size_t count, char32_t*& out) {
    static constexpr char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<uint8_t>(*in++);
        *out++ = static_cast<char32_t>(digits[byte >> 4]);
        *out++ = static_cast<char32_t>(digits[byte & 15]);
        if (i == 15) {
            *out++ = U'\n';
        } else if (i % 2 == 1) {
            *out++ = U' '; // so a tail of even length ends in a space
        }
    }
}

void decode_hex(const char*& in, const char* end, char32_t*& out, char32_t* out_end, bool final) {
    while (end - in >= 16 && out_end - out >= 40) {
        write_hex_bytes(in, 16, out);
    }
    const auto tail = static_cast<size_t>(end - in);
    if (final && tail > 0 && tail < 16 && out_end - out >= static_cast<ptrdiff_t>(tail * 3)) {
        write_hex_bytes(in, tail, out);
    }
}

void decode_gb18030(const char*& in, const char* end, char32_t*& out, char32_t* out_end, bool final) {
    while (in < end && out < out_end) {
        const conversion_status status = convert_gb18030_to_utf32(in, end, out, out_end);
        if (status == conversion_status::ok || status == conversion_status::output_full) {
            return;
        }
        if (status == conversion_status::incomplete && !final) {
            return;
        }
        if (out == out_end) {
            return;
        }
        *out++ = replacement_mark;
        ++in;
    }
}

bool is_high(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A surrogate that forms no pair decodes to its own code point, so that saving writes it back
// unchanged; a high surrogate at the end of a block waits for the next block's first unit.
void decode_utf16(bool big_endian, const char*& in, const char* end, char32_t*& out, char32_t* out_end,
                  bool final) {
    const auto unit_at = [big_endian](const char* p) {
        const auto a = static_cast<uint8_t>(p[0]);
        const auto b = static_cast<uint8_t>(p[1]);
        return big_endian ? static_cast<uint32_t>(a << 8 | b) : static_cast<uint32_t>(b << 8 | a);
    };
    while (end - in >= 2 && out < out_end) {
        const uint32_t unit = unit_at(in);
        if (!is_high(unit)) {
            *out++ = unit;
            in += 2;
            continue;
        }
        if (end - in < 4) {
            if (!final) {
                return;
            }
            *out++ = unit;
            in += 2;
            continue;
        }
        const uint32_t next = unit_at(in + 2);
        if (is_low(next)) {
            *out++ = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
            in += 4;
        } else {
            *out++ = unit;
            in += 2;
        }
    }
}

} // namespace

character_encoding detect_encoding(character_encoding requested, bool check_binary, bool utf16_marks,
                                   const char* bytes, size_t length) {
    character_encoding mark = encoding_undefined;
    if (utf16_marks && begins_with(bytes, length, "\xFE\xFF", 2)) {
        mark = encoding_utf16_be_with_bom;
    } else if (utf16_marks && begins_with(bytes, length, "\xFF\xFE", 2)) {
        mark = encoding_utf16_le_with_bom;
    } else if (begins_with(bytes, length, "\xEF\xBB\xBF", 3)) {
        mark = encoding_utf8_with_bom;
    }
    if (mark != encoding_undefined) {
        if (requested == encoding_undefined ||
            (requested == encoding_utf16_be && mark == encoding_utf16_be_with_bom) ||
            (requested == encoding_utf16_le && mark == encoding_utf16_le_with_bom) ||
            (requested == encoding_utf8 && mark == encoding_utf8_with_bom)) {
            return mark;
        }
    }
    if (requested != encoding_undefined) {
        return requested;
    }
    if (utf16_marks && length >= 6) {
        const auto* b = reinterpret_cast<const uint8_t*>(bytes);
        if (b[0] == 0 && b[2] == 0 && b[4] == 0 && b[1] != 0 && b[3] != 0 && b[5] != 0) {
            return encoding_utf16_be;
        }
        if (b[1] == 0 && b[3] == 0 && b[5] == 0 && b[0] != 0 && b[2] != 0 && b[4] != 0) {
            return encoding_utf16_le;
        }
    }
    if (check_binary && memchr(bytes, 0, std::min<size_t>(length, 256)) != nullptr) {
        return encoding_hexadecimal;
    }
    return requested;
}

int32_t decode_to_utf32(character_encoding& encoding, character_encoding fallback, const char*& in,
                        const char* end, char32_t*& out, char32_t* out_end, bool final) {
    if (encoding == encoding_undefined) {
        const char* probe_in = in;
        char32_t* probe_out = out;
        bool high_seen = false;
        if (decode_utf8(probe_in, end, probe_out, out_end, final, true, high_seen) == utf8_outcome::done) {
            if (probe_in != end && probe_out == out_end) {
                in = probe_in;
                out = probe_out;
                return decode_output_full;
            }
            in = probe_in;
            out = probe_out;
            if (high_seen) {
                encoding = encoding_utf8;
            }
            return decode_ok;
        }
        encoding =
            fallback > encoding_undefined && fallback < encoding_count ? fallback : encoding_windows_1252;
        decode_to_utf32(encoding, fallback, in, end, out, out_end, final);
        return decode_fell_back;
    }
    if (const code_page_table* table = code_page_table_for(encoding)) {
        decode_code_page(*table, in, end, out, out_end);
        return decode_ok;
    }
    bool high_seen = false;
    switch (encoding) {
    case encoding_hexadecimal:
        decode_hex(in, end, out, out_end, final);
        break;
    case encoding_gb18030:
        decode_gb18030(in, end, out, out_end, final);
        break;
    case encoding_utf16_be:
    case encoding_utf16_be_with_bom:
        decode_utf16(true, in, end, out, out_end, final);
        break;
    case encoding_utf16_le:
    case encoding_utf16_le_with_bom:
        decode_utf16(false, in, end, out, out_end, final);
        break;
    case encoding_utf8:
    case encoding_utf8_with_bom:
        decode_utf8(in, end, out, out_end, final, false, high_seen);
        break;
    default:
        break;
    }
    return decode_ok;
}

int32_t decode_first_block(character_encoding& encoding, character_encoding fallback, bool check_binary,
                           const char*& in, const char* end, char32_t*& out, char32_t* out_end, bool final) {
    const auto length = static_cast<size_t>(end - in);
    encoding = detect_encoding(encoding, check_binary, true, in, length);
    const size_t mark = mark_length(encoding);
    if (mark > 0 && begins_with(in, length, mark_bytes(encoding), mark)) {
        in += mark;
    }
    return decode_to_utf32(encoding, fallback, in, end, out, out_end, final);
}

block_decoder::block_decoder(character_encoding requested, character_encoding fallback, bool check_binary)
    : input_(std::make_unique_for_overwrite<char[]>(input_capacity)),
      output_(std::make_unique_for_overwrite<char32_t[]>(output_capacity)), cursor_(output_.get()),
      check_binary_(check_binary), encoding_(requested), fallback_(fallback) {
    output_[0] = 0;
}

int32_t block_decoder::decode_block(size_t new_bytes, bool final) {
    const size_t available = carried_ + std::min(new_bytes, input_room());
    const char* in = input_.get();
    const char* const end = in + available;
    cursor_ = output_.get();
    // One slot stays free for the terminating 0.
    char32_t* const out_end = output_.get() + output_capacity - 1;
    int32_t result = decode_ok;
    if (first_block_ && (available > 0 || final)) {
        first_block_ = false;
        result = decode_first_block(encoding_, fallback_, check_binary_, in, end, cursor_, out_end, final);
    } else {
        result = decode_to_utf32(encoding_, fallback_, in, end, cursor_, out_end, final);
    }
    *cursor_ = 0;
    // Nothing decodes in an id that names no encoding; dropping its bytes keeps the reader going.
    if (encoding_ < encoding_undefined || encoding_ >= encoding_count || final) {
        in = end;
    }
    carried_ = static_cast<size_t>(end - in);
    memmove(input_.get(), in, carried_);
    return result;
}
