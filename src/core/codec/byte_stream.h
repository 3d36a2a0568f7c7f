// Little-endian binary records: the writer that builds them and the reader that takes them apart.
#pragma once

#include "core/text/substring.h"

#include <cstddef>
#include <cstdint>
#include <string>

class inline_buffer;

// The largest byte string a reader accepts; a longer length field marks the record as corrupt.
constexpr std::uint32_t binary_stream_max_field = 64u << 20;

// Integers of 1, 2, 4 and 8 bytes little-endian without padding; byte strings as a 32-bit length
// and the bytes. The stream owns its heap buffer, which grows by doubling from 256 bytes.
class binary_output_stream {
public:
    binary_output_stream() = default;
    // Writes into storage it does not own until the first growth, which moves to a heap copy.
    binary_output_stream(char* storage, std::size_t capacity)
        : begin_(storage), end_(storage), limit_(storage + capacity), owns_(false) {}
    binary_output_stream(const binary_output_stream&) = delete;
    binary_output_stream& operator=(const binary_output_stream&) = delete;
    ~binary_output_stream();

    void reserve(std::size_t n);
    // n uninitialised bytes at the old end.
    char* extend(std::size_t n);

    void write_u8(std::uint8_t v);
    void write_u16(std::uint16_t v);
    void write_u32(std::uint32_t v);
    void write_u64(std::uint64_t v);
    // A 32-bit byte count, then the bytes (a view beyond 4 GiB is cut to what the count can say).
    void write_bytes(substring bytes);
    void write_string(const std::string& text) { write_bytes(substring(text)); }

    const char* data() const { return begin_; }
    std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
    std::size_t capacity() const { return static_cast<std::size_t>(limit_ - begin_); }
    substring view() const { return substring(begin_, end_); }

private:
    char* begin_ = nullptr;
    char* end_ = nullptr;
    char* limit_ = nullptr;
    bool owns_ = true;
};

// A reader over bytes held elsewhere. Reads never fail: past the end they give zeros and empty
// strings and leave the cursor at the end, so a decoder reads a whole record and validates after.
class binary_input_stream {
public:
    binary_input_stream() = default;
    binary_input_stream(const char* first, const char* last) : begin(first), cursor(first), end(last) {}

    std::size_t remaining() const { return static_cast<std::size_t>(end - cursor); }

    void read_u8(std::uint8_t& out);
    void read_u16(std::uint16_t& out);
    void read_u32(std::uint32_t& out);
    void read_u64(std::uint64_t& out);
    // A 32-bit length and that many bytes. A length larger than the bytes left or than
    // binary_stream_max_field marks the record as corrupt: the result is empty and the cursor
    // moves to the end.
    void read_string(std::string& out);
    void read_bytes(inline_buffer& out);

    const char* begin = nullptr;
    const char* cursor = nullptr;
    const char* end = nullptr;

private:
    bool read_field_length(std::uint32_t& length);
};
