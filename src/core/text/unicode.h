// Conversions between UTF-8, UTF-16 and code points (UTF-32), one at a time or whole texts.
#pragma once

#include "core/text/substring.h"

#include <cstddef>
#include <cstdint>
#include <string>

class inline_buffer;

// The result of every cursor-based text conversion.
enum class conversion_status : int32_t {
    ok = 0,
    incomplete = 1, // the input ends inside a sequence (or with a UTF-16 high surrogate)
    output_full = 2,
    illegal = 3,
};

// A range of code points [begin, end); a null range (both null) reports failure.
struct u32_range {
    const char32_t* begin = nullptr;
    const char32_t* end = nullptr;

    u32_range() = default;
    u32_range(const char32_t* first, const char32_t* last) : begin(first), end(last) {}
    u32_range(const std::u32string& text) : begin(text.data()), end(text.data() + text.size()) {}
    size_t size() const { return static_cast<size_t>(end - begin); }
    bool empty() const { return begin == end; }
    bool is_null() const { return begin == nullptr; }
};

// A range of UTF-16 units [begin, end); a null range reports failure.
struct u16_range {
    const char16_t* begin = nullptr;
    const char16_t* end = nullptr;

    size_t size() const { return static_cast<size_t>(end - begin); }
    bool empty() const { return begin == end; }
    bool is_null() const { return begin == nullptr; }
};

// Single code points. A code point is valid in 0-0x10FFFF outside the surrogates D800-DFFF.

// Writes 1-4 bytes. A surrogate is written in three bytes and sets invalid; a value above
// 0x10FFFF writes U+FFFD and sets invalid. invalid is only ever set, never cleared.
size_t utf8_encode(uint32_t code_point, char* out, bool& invalid);
// out holds at least 5 bytes; an invalid code point writes only a NUL and gives false.
bool utf8_encode_terminated(uint32_t code_point, char* out);
// 0 (nothing usable written) for an invalid code point.
size_t utf8_encode_checked(uint32_t code_point, char* out);
// Returns the position after the one or two units written.
char16_t* utf16_encode(uint32_t code_point, char16_t* out);
// pending_high is 0 when no high surrogate waits. Returns 0 with a code point out, 1 after storing
// a high surrogate, 12 for a misplaced surrogate (a pending high surrogate then stays in place).
uint32_t utf16_decode_step(uint32_t& pending_high, char16_t unit, uint32_t& code_point);

// Cursor-based loops: each moves in and out to where it stopped. lenient = false refuses
// surrogate code points; lenient = true converts them as the individual loops describe.
conversion_status convert_utf8_to_utf32(const char*& in, const char* in_end, char32_t*& out,
                                        char32_t* out_end, bool lenient);
conversion_status convert_utf8_to_utf16(const char*& in, const char* in_end, char16_t*& out,
                                        char16_t* out_end, bool lenient);
conversion_status convert_utf16_to_utf8(const char16_t*& in, const char16_t* in_end, char*& out,
                                        char* out_end, bool lenient);
conversion_status convert_utf32_to_utf8(const char32_t*& in, const char32_t* in_end, char*& out,
                                        char* out_end, bool lenient);

// Whole texts. Malformed input gives an empty string, a null range or a zero count.
std::u32string utf8_to_utf32(substring text);
// Decodes into the buffer (4 bytes per input byte); an unfinished sequence at the end is dropped.
u32_range utf8_to_utf32_buffer(substring text, inline_buffer& buffer);
// slots has room for one code point per input byte.
u32_range utf8_decode_into(substring text, char32_t* slots);
std::u16string utf8_to_utf16(substring text);
// Returns the number of units in the buffer, 0 on failure.
size_t utf8_to_utf16_buffer(const char* text, size_t length, inline_buffer& buffer);
// On failure the buffer is emptied and the range is null.
u16_range utf8_to_utf16_range(substring text, inline_buffer& buffer);
// Writes no terminator; on failure returns 0 and stores a NUL in units[0] (when capacity allows).
size_t utf8_to_utf16_fixed(const char* text, size_t length, char16_t* units, size_t capacity);
std::string utf16_to_utf8(const char16_t* units, size_t count);
std::string utf16_to_utf8(const std::u16string& units);
substring utf16_to_utf8_buffer(const char16_t* units, size_t count, inline_buffer& buffer);
// Empty when any code point is invalid.
std::string utf32_to_utf8(u32_range code_points);
substring utf32_to_utf8_buffer(u32_range code_points, inline_buffer& buffer);
// utf8_encode over every element with one shared flag; returns the end of the bytes written.
char* utf32_encode_utf8(u32_range code_points, char* out, bool& invalid);
u16_range utf32_to_utf16_buffer(u32_range code_points, inline_buffer& buffer);

// Sizes.
// Number of code points; 0 for malformed text. An unfinished sequence at the end is not counted.
size_t utf8_length(substring text);
size_t utf8_size_of_utf32(u32_range code_points);
struct utf_sizes {
    size_t utf8_bytes = 0;
    size_t utf16_units = 0;
};
utf_sizes utf_sizes_of_utf32(u32_range code_points);
