// Little-endian binary output and input streams.
#include "core/codec/byte_stream.h"

#include "core/text/inline_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Builds and reads records of little-endian integers and length-prefixed byte strings. Each write
// claims its room through extend(), which calls reserve() when there is too little. On the reading
// side the integer reads share read_little_endian, and strings take their length through
// read_field_length before a byte is copied. A failed read parks the cursor at the end, so later
// reads give zero or empty. Storage handed in by a caller is not freed here.
binary_output_stream::~binary_output_stream() {
    if (owns_)
        std::free(begin_);
}

void binary_output_stream::reserve(std::size_t n) {
    if (capacity() >= n)
        return;
    // Taken now, because size() is computed from begin_ and end_, which are about to be replaced
    // one after the other.
    const std::size_t used = size();
    char* block;
    if (owns_) {
        block = static_cast<char*>(std::realloc(begin_, n));
        if (!block)
            throw std::bad_alloc();
    } else {
        block = static_cast<char*>(std::malloc(n));
        if (!block)
            throw std::bad_alloc();
        if (used > 0)
            std::memcpy(block, begin_, used);
        owns_ = true;
    }
    begin_ = block;
    end_ = block + used;
    limit_ = block + n;
}

char* binary_output_stream::extend(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - end_) < n) {
        // A buffer without room starts at 256, as doubling zero would never end. With 250 of 256
        // bytes used, extend(20) needs 270 and grows to 512.
        std::size_t capacity = limit_ == begin_ ? 256 : this->capacity();
        while (capacity < size() + n)
            capacity *= 2;
        reserve(capacity);
    }
    // The pointer lasts only until the next growth, which may move the block.
    char* old_end = end_;
    end_ += n;
    return old_end;
}

void binary_output_stream::write_u8(std::uint8_t v) {
    *extend(1) = static_cast<char>(v);
}

void binary_output_stream::write_u16(std::uint16_t v) {
    char* p = extend(2);
    for (int i = 0; i < 2; ++i)
        p[i] = static_cast<char>(v >> (8 * i));
}

void binary_output_stream::write_u32(std::uint32_t v) {
    char* p = extend(4);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>(v >> (8 * i));
}

void binary_output_stream::write_u64(std::uint64_t v) {
    char* p = extend(8);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<char>(v >> (8 * i));
}

void binary_output_stream::write_bytes(substring bytes) {
    const std::size_t length = bytes.length() > UINT32_MAX ? UINT32_MAX : bytes.length();
    write_u32(static_cast<std::uint32_t>(length));
    if (length > 0)
        std::memcpy(extend(length), bytes.begin, length);
}

namespace {

template <typename T>
void read_little_endian(const char*& cursor, const char* end, T& out) {
    // Too few bytes are not read in part: a 32-bit read with 3 left gives 0.
    if (static_cast<std::size_t>(end - cursor) < sizeof(T)) {
        out = 0;
        cursor = end;
        return;
    }
    T v = 0;
    // Bytes 34 12 in hex make 0x1234; the uint8_t cast stops a negative char from filling the
    // higher bits with ones.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<T>(static_cast<std::uint8_t>(cursor[i])) << (8 * i);
    out = v;
    cursor += sizeof(T);
}

} // namespace

void binary_input_stream::read_u8(std::uint8_t& out) {
    read_little_endian(cursor, end, out);
}
void binary_input_stream::read_u16(std::uint16_t& out) {
    read_little_endian(cursor, end, out);
}
void binary_input_stream::read_u32(std::uint32_t& out) {
    read_little_endian(cursor, end, out);
}
void binary_input_stream::read_u64(std::uint64_t& out) {
    read_little_endian(cursor, end, out);
}

// The length comes from a peer, a cache or a session file: it is trusted only as far as the bytes
// that actually follow, so a damaged field can never ask for gigabytes.
bool binary_input_stream::read_field_length(std::uint32_t& length) {
    // At the end of the data this reads 0, which passes the check below as an empty field.
    read_u32(length);
    if (length <= remaining() && length <= binary_stream_max_field)
        return true;
    cursor = end;
    return false;
}

void binary_input_stream::read_string(std::string& out) {
    std::uint32_t length;
    if (!read_field_length(length)) {
        out.clear();
        return;
    }
    out.assign(cursor, length);
    cursor += length;
}

void binary_input_stream::read_bytes(inline_buffer& out) {
    std::uint32_t length;
    if (!read_field_length(length)) {
        out.resize(0);
        return;
    }
    out.resize(length);
    if (length > 0)
        std::memcpy(out.data(), cursor, length);
    cursor += length;
}
