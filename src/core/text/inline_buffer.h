// A growable byte buffer that keeps its first 512 bytes inline: the scratch buffer of the program.
#pragma once

#include "core/text/substring.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

class inline_buffer {
public:
    static constexpr size_t inline_capacity = 512;

    inline_buffer() = default;
    inline_buffer(const inline_buffer&) = delete;
    inline_buffer& operator=(const inline_buffer&) = delete;
    ~inline_buffer();

    char* data() { return data_; }
    const char* data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    bool is_inline() const { return data_ == inline_storage_; }
    substring view() const { return substring(data_, size_); }

    // Doubles the capacity until it holds n bytes; never shrinks.
    void reserve(size_t n);
    // Exactly n bytes of capacity (callers never ask for less than the size in use).
    void set_capacity(size_t n);
    // Capacity grows to exactly n when short; new bytes are not initialised.
    void resize(size_t n);
    // Keeps room for a terminator behind the contents; returns the number of bytes appended.
    size_t append(substring bytes);
    size_t append(const void* bytes, size_t length);
    void push_back(char c);
    // printf-style formatting of at most 511 characters, appended (defined in inline_buffer_format.cpp).
    void append_format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes a NUL behind the contents without counting it.
    void terminate();
    const char* c_str();
    std::string str() const { return std::string(data_, size_); }
    // Hands the contents over as a malloc'ed block the caller frees; the buffer is left new.
    char* release();

private:
    size_t size_ = 0;
    size_t capacity_ = inline_capacity;
    char* data_ = inline_storage_;
    char inline_storage_[inline_capacity];
};

void write_inline_buffer(std::ostream& stream, const inline_buffer& buffer);
