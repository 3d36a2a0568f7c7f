// The text encodings a file can be read and written in, their display names, and the bulk
// conversion of encoded bytes into UTF-8.
#pragma once

#include "core/text/substring.h"

#include <cstddef>
#include <cstdint>

class inline_buffer;

// Values 1-31 are the single-byte code pages, in the order of code_page_tables.
enum character_encoding : int32_t {
    encoding_undefined = 0,
    encoding_first_code_page = 1,
    encoding_windows_1252 = 25,
    encoding_last_code_page = 31,
    encoding_hexadecimal = 32,
    encoding_gb18030 = 33,
    encoding_utf16_be = 34,
    encoding_utf16_be_with_bom = 35,
    encoding_utf16_le = 36,
    encoding_utf16_le_with_bom = 37,
    encoding_utf8 = 38,
    encoding_utf8_with_bom = 39,
    encoding_count = 40,
};

struct code_page_table;

// "Bad File Encoding" for a value outside 0-39.
substring encoding_name(character_encoding encoding);
// The first encoding whose display name equals name (ASCII case ignored); 0 when none.
character_encoding encoding_from_name(substring name);
// Null unless the encoding is a single-byte code page.
const code_page_table* code_page_table_for(character_encoding encoding);
// For a code page: code point 0 always, others when the page has a byte for them. For
// "Hexadecimal": line feed, space, 0-9 and a-f. GB18030 and the Unicode forms represent every
// valid code point.
bool encoding_can_represent(character_encoding encoding, uint32_t code_point);

// Appends the UTF-8 form of bytes in the given encoding. Code pages, GB18030 and UTF-16 in either
// byte order convert; for the "with BOM" UTF-16 encodings a leading byte-order mark is dropped,
// as git does when it converts such a file. Input that cannot be decoded restores the buffer and
// gives false; a sequence cut off at the end ends the conversion with what came before it. Every
// other encoding (UTF-8 among them, whose bytes need no conversion) gives false without output.
bool decode_to_utf8(substring bytes, character_encoding encoding, inline_buffer& buffer);

// A length-prefixed big-endian integer code of 1 to 5 bytes. out has room for 5 bytes.
size_t varint_encode(uint8_t* out, uint32_t value);
size_t varint_decode(const uint8_t* in, uint32_t& value);
