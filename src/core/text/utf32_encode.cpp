// Encoding code points into the 40 encodings.
#include "core/text/utf32_encode.h"

#include "core/text/code_page.h"
#include "core/text/gb18030.h"
#include "core/text/unicode.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// The byte of every BMP code point for one code page (0 for none), made on first use: encoding
// is then a lookup rather than a search of the page's sorted pairs.
const uint8_t* bmp_bytes(const code_page_table& table) {
    // Both arrays are static, so the returned pointer stays valid for the rest of the program and
    // a page's 64 KiB map is built once, even when several threads meet here on first use.
    static std::once_flag made[code_page_count];
    static std::unique_ptr<uint8_t[]> maps[code_page_count];
    // The table's position in code_page_tables picks its flag and map. A null result sends
    // encode_code_page to code_page_encode_char for each character instead.
    const auto index = static_cast<size_t>(&table - code_page_tables);
    if (index >= code_page_count) {
        return nullptr;
    }
    std::call_once(made[index], [&] {
        auto map = std::make_unique<uint8_t[]>(0x10000);
        // From the back, so that the first pair of a code point wins, as the search finds it.
        for (size_t i = table.entries; i-- > 0;) {
            // A pair holds the code point above its low 8 bits and the byte in them: an entry
            // 0x20AC80 sets map[0x20AC] to 0x80.
            map[table.encode[i] >> 8] = static_cast<uint8_t>(table.encode[i] & 0xFF);
        }
        // This runs after the pairs, so for such a table the identity of 0x00 to 0x7F overrides
        // any pair in that range.
        if (table.upper_half) {
            for (uint32_t c = 0; c < 0x80; ++c) {
                map[c] = static_cast<uint8_t>(c);
            }
        }
        maps[index] = std::move(map);
    });
    return maps[index].get();
}

size_t encode_code_page(const code_page_table& table, const char32_t*& begin, const char32_t* end,
                        uint8_t* out, size_t capacity, uint64_t& unrepresentable) {
    // One code point gives exactly one byte here, so the smaller count bounds both sides and begin
    // advances by the bytes written.
    const size_t n = std::min(static_cast<size_t>(end - begin), capacity);
    const uint8_t* map = bmp_bytes(table);
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = begin[i];
        if (map != nullptr) {
            out[i] = c < 0x10000 ? map[c] : 0;
        } else {
            out[i] = code_page_encode_char(table, c);
        }
        // Byte 0 means "no mapping" but is also the proper result for U+0000, which is therefore
        // left out of the count.
        if (out[i] == 0 && c != 0) {
            ++unrepresentable;
        }
    }
    begin += n;
    return n;
}

// Separators (line feed, space) are the view's own; anything else that is not a digit is counted.
size_t encode_hex_view(const char32_t*& begin, const char32_t* end, uint8_t* out, size_t capacity,
                       uint64_t& unrepresentable) {
    hex_view_packer packer;
    size_t written = 0;
    const char32_t* p = begin;
    const char32_t* pending_at = begin;
    for (; p < end && written < capacity; ++p) {
        // Capital A-F are counted too, since hex_view_digit takes lower case only.
        if (hex_view_digit(*p) < 0 && *p != U'\n' && *p != U' ') {
            ++unrepresentable;
        }
        if (packer.pending < 0) {
            pending_at = p;
        }
        if (packer.push(*p, out[written])) {
            ++written;
        }
    }
    // "1f 3" gives 0x1F and then 0x03. A caller that splits its text between the two digits of a
    // pair gets two bytes for them: "1" and "f" passed separately give 0x01 and 0x0F.
    if (packer.pending >= 0) {
        if (written < capacity) {
            packer.flush(out[written++]); // the range ended on an unpaired digit
        } else {
            p = pending_at;
        }
    }
    begin = p;
    return written;
}

size_t encode_gb18030(const char32_t*& begin, const char32_t* end, uint8_t* out, size_t capacity,
                      uint64_t& unrepresentable) {
    char* o = reinterpret_cast<char*>(out);
    char* const o_end = o + capacity;
    while (begin < end) {
        const conversion_status status = convert_utf32_to_gb18030(begin, end, o, o_end);
        // Any status but illegal ends the loop. An illegal code point met with the output full
        // also ends it, with begin still on that code point, so the next call writes its 0 and
        // counts it once.
        if (status != conversion_status::illegal || o == o_end) {
            break;
        }
        *o++ = 0;
        ++begin;
        ++unrepresentable;
    }
    return static_cast<size_t>(o - reinterpret_cast<char*>(out));
}

size_t encode_utf16(bool big_endian, const char32_t*& begin, const char32_t* end, uint8_t* out,
                    size_t capacity) {
    size_t written = 0;
    const auto put = [&](uint32_t unit) {
        out[written + (big_endian ? 0 : 1)] = static_cast<uint8_t>(unit >> 8);
        out[written + (big_endian ? 1 : 0)] = static_cast<uint8_t>(unit);
        written += 2;
    };
    // Four free bytes are required even for a two-byte unit, so a surrogate pair is never split
    // between calls. With a capacity below 4 nothing is consumed, and a caller that loops needs at
    // least that much.
    while (begin < end && capacity - written >= 4) {
        const uint32_t c = *begin++;
        if (c > 0xFFFF) {
            // 0xD7C0 is 0xD800 less the 0x40 that subtracting 0x10000 would take off after the
            // shift. U+1F600 gives 0x7D + 0xD7C0 = 0xD83D, then 0x200 | 0xDC00 = 0xDE00.
            put(((c >> 10) + 0xD7C0) & 0xFFFF);
            put((c & 0x3FF) | 0xDC00);
        } else {
            put(c);
        }
    }
    return written;
}

} // namespace

int32_t hex_view_digit(uint32_t code_point) {
    if (code_point >= '0' && code_point <= '9') {
        return static_cast<int32_t>(code_point - '0');
    }
    if (code_point >= 'a' && code_point <= 'f') {
        return static_cast<int32_t>(code_point - 'a' + 10);
    }
    return -1;
}

size_t write_byte_order_mark(character_encoding encoding, uint8_t* out) {
    switch (encoding) {
    case encoding_utf16_be_with_bom:
        out[0] = 0xFE;
        out[1] = 0xFF;
        return 2;
    case encoding_utf16_le_with_bom:
        out[0] = 0xFF;
        out[1] = 0xFE;
        return 2;
    case encoding_utf8_with_bom:
        out[0] = 0xEF;
        out[1] = 0xBB;
        out[2] = 0xBF;
        return 3;
    default:
        return 0;
    }
}

size_t encode_utf32_text(character_encoding encoding, const char32_t*& begin, const char32_t* end,
                         uint8_t* out, size_t capacity, uint64_t& unrepresentable) {
    // Code pages are looked up first; the switch handles the encodings that have no table.
    if (const code_page_table* table = code_page_table_for(encoding)) {
        return encode_code_page(*table, begin, end, out, capacity, unrepresentable);
    }
    switch (encoding) {
    case encoding_hexadecimal:
        return encode_hex_view(begin, end, out, capacity, unrepresentable);
    case encoding_gb18030:
        return encode_gb18030(begin, end, out, capacity, unrepresentable);
    // The forms with a mark share the plain encoder and get no mark here, so the caller writes it
    // once with write_byte_order_mark, ahead of the first block.
    case encoding_utf16_be:
    case encoding_utf16_be_with_bom:
        return encode_utf16(true, begin, end, out, capacity);
    case encoding_utf16_le:
    case encoding_utf16_le_with_bom:
        return encode_utf16(false, begin, end, out, capacity);
    case encoding_utf8:
    case encoding_utf8_with_bom: {
        char* o = reinterpret_cast<char*>(out);
        convert_utf32_to_utf8(begin, end, o, o + capacity, true);
        return static_cast<size_t>(o - reinterpret_cast<char*>(out));
    }
    default:
        // begin does not move here, so a loop that waits for it to reach end would not finish.
        return 0;
    }
}
