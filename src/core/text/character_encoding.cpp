// Encoding names, what each encoding can represent, and the conversion of encoded bytes to UTF-8.
#include "core/text/character_encoding.h"

#include "core/text/code_page.h"
#include "core/text/gb18030.h"
#include "core/text/inline_buffer.h"
#include "core/text/unicode.h"

#include <cstring>

namespace {

// Looks encodings up by value or display name, tells which code points they can hold, and appends
// their bytes to a buffer as UTF-8. decode_to_utf8 picks the path: code pages go byte by byte
// through a table, while UTF-16 and GB18030 pass through fixed stack chunks and cut the buffer
// back to its original size on illegal input. The name table is indexed by the enum value, so its
// order must follow character_encoding. The varint pair at the end shares no state with the rest.
const char* const encoding_names[encoding_count] = {
    "Undefined",
    "Western (ISO 8859-1)",
    "Central European (ISO 8859-2)",
    "Western (ISO 8859-3)",
    "Baltic (ISO 8859-4)",
    "Cyrillic (ISO 8859-5)",
    "Arabic (ISO 8859-6)",
    "Greek (ISO 8859-7)",
    "Hebrew (ISO 8859-8)",
    "Turkish (ISO 8859-9)",
    "Nordic (ISO 8859-10)",
    "Estonian (ISO 8859-13)",
    "Celtic (ISO 8859-14)",
    "Western (ISO 8859-15)",
    "Romanian (ISO 8859-16)",
    "Cyrillic (KOI8-R)",
    "Cyrillic (KOI8-U)",
    "Central European (Mac)",
    "Western (Mac Roman)",
    "DOS (CP 437)",
    "Hebrew (CP 862)",
    "Nordic (Windows 865)",
    "Cyrillic (Windows 866)",
    "Central European (Windows 1250)",
    "Cyrillic (Windows 1251)",
    "Western (Windows 1252)",
    "Greek (Windows 1253)",
    "Turkish (Windows 1254)",
    "Hebrew (Windows 1255)",
    "Arabic (Windows 1256)",
    "Baltic (Windows 1257)",
    "Vietnamese (Windows 1258)",
    "Hexadecimal",
    "Chinese (GB18030)",
    "UTF-16 BE",
    "UTF-16 BE with BOM",
    "UTF-16 LE",
    "UTF-16 LE with BOM",
    "UTF-8",
    "UTF-8 with BOM",
};

// The range 0xD800 to 0xDFFF is left out because surrogates are halves of UTF-16 pairs, not
// characters.
bool is_valid_code_point(uint32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

void append_code_page(substring bytes, const code_page_table& table, inline_buffer& buffer) {
    // A lower bound: each byte gives at least one UTF-8 byte, and up to three for a 16-bit table
    // entry.
    buffer.reserve(buffer.size() + bytes.length());
    for (const char* p = bytes.begin; p < bytes.end; ++p) {
        char utf8[4];
        bool invalid = false;
        const size_t n = utf8_encode(code_page_decode_byte(table, static_cast<uint8_t>(*p)), utf8, invalid);
        buffer.append(utf8, n);
    }
}

// The units are read in chunks so that unaligned input and either byte order need no copy of
// the whole text; a high surrogate at the end of a chunk is carried into the next one.
bool append_utf16(substring bytes, bool big_endian, bool drop_byte_order_mark, inline_buffer& buffer) {
    const size_t original_size = buffer.size();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.begin);
    // An odd last byte is not counted and so is ignored: 5 bytes give 2 units.
    const size_t units = bytes.length() / 2;
    size_t next = 0;
    constexpr size_t chunk_units = 1024;
    char16_t chunk[chunk_units];
    size_t carried = 0;
    bool at_start = true;
    while (next < units || carried > 0) {
        size_t count = carried;
        while (count < chunk_units && next < units) {
            const uint8_t a = p[next * 2];
            const uint8_t b = p[next * 2 + 1];
            // The bytes 0x20 0xAC become 0x20AC in big-endian order and 0xAC20 in little-endian
            // order.
            chunk[count++] = static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
            ++next;
        }
        const char16_t* in = chunk;
        // Only the very first unit of the text can be dropped; a later 0xFEFF, even at the start
        // of another chunk, is converted like any character.
        if (at_start && drop_byte_order_mark && count > 0 && chunk[0] == 0xFEFF) {
            ++in;
        }
        at_start = false;
        const size_t used = buffer.size();
        // Three bytes per unit is the worst case, since a surrogate pair takes four bytes for two
        // units. The output therefore cannot fill up, and the status needs no check for that.
        buffer.resize(used + static_cast<size_t>(chunk + count - in) * 3);
        char* out = buffer.data() + used;
        const conversion_status status =
            convert_utf16_to_utf8(in, chunk + count, out, buffer.data() + buffer.size(), false);
        // Gives back the unused part of the worst-case room, so that the next chunk is appended
        // directly after this one.
        buffer.resize(static_cast<size_t>(out - buffer.data()));
        if (status == conversion_status::illegal) {
            // Also removes the output of earlier chunks that converted well.
            buffer.resize(original_size);
            return false;
        }
        carried = 0;
        if (status == conversion_status::incomplete) {
            if (next == units) {
                break; // a high surrogate as the last unit: keep what came before it
            }
            // The converter has left in at the unpaired high surrogate. At index 0, with filling
            // resumed at index 1, it gets its low half right behind it in the next pass.
            chunk[0] = *in;
            carried = 1;
        }
    }
    return true;
}

bool append_gb18030(substring bytes, inline_buffer& buffer) {
    const size_t original_size = buffer.size();
    const char* in = bytes.begin;
    char32_t chunk[1024];
    for (;;) {
        char32_t* out = chunk;
        // The call advances in and out, so each pass resumes at the first input byte not yet
        // converted.
        const conversion_status status = convert_gb18030_to_utf32(in, bytes.end, out, chunk + 1024);
        if (status == conversion_status::illegal) {
            buffer.resize(original_size);
            return false;
        }
        const size_t used = buffer.size();
        // Four bytes is the longest UTF-8 form of a code point; the resize after encoding trims
        // the rest.
        buffer.resize(used + static_cast<size_t>(out - chunk) * 4);
        bool invalid = false;
        char* end = utf32_encode_utf8(u32_range(chunk, out), buffer.data() + used, invalid);
        buffer.resize(static_cast<size_t>(end - buffer.data()));
        // Only a full chunk calls for another pass; the other statuses left here mean that the
        // input is used up.
        if (status != conversion_status::output_full) {
            return true; // ok, or a sequence cut off at the end
        }
    }
}

} // namespace

substring encoding_name(character_encoding encoding) {
    // The unsigned cast turns a negative value into a huge one, so a single comparison rejects
    // both ends: -1 becomes 0xFFFFFFFF.
    const auto index = static_cast<uint32_t>(encoding);
    if (index >= encoding_count) {
        return substring("Bad File Encoding");
    }
    return substring(encoding_names[index]);
}

character_encoding encoding_from_name(substring name) {
    for (int32_t i = 0; i < encoding_count; ++i) {
        if (name.equals_nocase(substring(encoding_names[i]))) {
            return static_cast<character_encoding>(i);
        }
    }
    // The name "Undefined" gives this same value, so callers cannot tell it from an unknown name.
    return encoding_undefined;
}

const code_page_table* code_page_table_for(character_encoding encoding) {
    if (encoding < encoding_first_code_page || encoding > encoding_last_code_page) {
        return nullptr;
    }
    // The tables start at index 0 and the code page values at 1, so encoding_windows_1252 (25)
    // uses table 24.
    return &code_page_tables[encoding - encoding_first_code_page];
}

bool encoding_can_represent(character_encoding encoding, uint32_t code_point) {
    if (encoding == encoding_hexadecimal) {
        return code_point == '\n' || code_point == ' ' || (code_point >= '0' && code_point <= '9') ||
               (code_point >= 'a' && code_point <= 'f');
    }
    if (const code_page_table* table = code_page_table_for(encoding)) {
        // code_page_encode_char returns 0 for a missing character, which is also the byte for code
        // point 0, so that one is tested separately.
        return code_point == 0 || code_page_encode_char(*table, code_point) != 0;
    }
    if (encoding >= encoding_gb18030 && encoding < encoding_count) {
        return is_valid_code_point(code_point);
    }
    return false;
}

bool decode_to_utf8(substring bytes, character_encoding encoding, inline_buffer& buffer) {
    if (const code_page_table* table = code_page_table_for(encoding)) {
        append_code_page(bytes, *table, buffer);
        // A code page cannot fail: bytes it leaves undefined come out as U+0000.
        return true;
    }
    switch (encoding) {
    case encoding_gb18030:
        return append_gb18030(bytes, buffer);
    case encoding_utf16_be:
    case encoding_utf16_be_with_bom:
        return append_utf16(bytes, true, encoding == encoding_utf16_be_with_bom, buffer);
    case encoding_utf16_le:
    case encoding_utf16_le_with_bom:
        return append_utf16(bytes, false, encoding == encoding_utf16_le_with_bom, buffer);
    default:
        return false;
    }
}

// The leading one bits of the first byte tell how many bytes follow, and the remaining bits hold
// the value's top part. 300 (0x12C) is written as 0x81 0x2C.
size_t varint_encode(uint8_t* out, uint32_t value) {
    if (value < 0x80) {
        out[0] = static_cast<uint8_t>(value);
        return 1;
    }
    // Each limit is what fits beside the prefix: 6 + 8 = 14 bits here, then 5 + 16 = 21 and 4 + 24
    // = 28.
    if (value <= 0x3FFF) {
        out[0] = static_cast<uint8_t>(0x80 | (value >> 8));
        out[1] = static_cast<uint8_t>(value);
        return 2;
    }
    if (value <= 0x1FFFFF) {
        out[0] = static_cast<uint8_t>(0xC0 | (value >> 16));
        out[1] = static_cast<uint8_t>(value >> 8);
        out[2] = static_cast<uint8_t>(value);
        return 3;
    }
    if (value <= 0xFFFFFFF) {
        out[0] = static_cast<uint8_t>(0xE0 | (value >> 24));
        out[1] = static_cast<uint8_t>(value >> 16);
        out[2] = static_cast<uint8_t>(value >> 8);
        out[3] = static_cast<uint8_t>(value);
        return 4;
    }
    // Larger values leave no bits for the first byte to carry, so it is a bare prefix with all 32
    // bits after it.
    out[0] = 0xF0;
    out[1] = static_cast<uint8_t>(value >> 24);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 8);
    out[4] = static_cast<uint8_t>(value);
    return 5;
}

// Returns the number of bytes consumed. The length comes from the first byte alone, so the caller
// must ensure that up to four more bytes are readable. 0x81 0x2C gives (1 << 8) | 0x2C = 300.
size_t varint_decode(const uint8_t* in, uint32_t& value) {
    const uint8_t first = in[0];
    if ((first & 0x80) == 0) {
        value = first;
        return 1;
    }
    if ((first & 0xC0) == 0x80) {
        value = (uint32_t(first & 0x3F) << 8) | in[1];
        return 2;
    }
    if ((first & 0xE0) == 0xC0) {
        value = (uint32_t(first & 0x1F) << 16) | (uint32_t(in[1]) << 8) | in[2];
        return 3;
    }
    if ((first & 0xF0) == 0xE0) {
        value = (uint32_t(first & 0x0F) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | in[3];
        return 4;
    }
    // Reached for any first byte from 0xF0 up; its low four bits are ignored.
    value = (uint32_t(in[1]) << 24) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 8) | in[4];
    return 5;
}
