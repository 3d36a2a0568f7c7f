// Growth, appending and hand-over of inline_buffer contents.
#include "core/text/inline_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Collects bytes in the inline array and moves them to a malloc block once they outgrow it.
// Whether data_ points at the inline array decides if the block is freed, reallocated or copied.
// Appending grows by doubling, resize grows exactly, and release returns the buffer to inline
// storage.
inline_buffer::~inline_buffer() {
    if (!is_inline())
        std::free(data_);
}

void inline_buffer::reserve(size_t n) {
    if (capacity_ >= n)
        return;
    // set_capacity(0) can leave a capacity of 0, which doubling would never raise.
    size_t capacity = capacity_ ? capacity_ : 1;
    while (capacity < n)
        capacity *= 2;
    set_capacity(capacity);
}

void inline_buffer::set_capacity(size_t n) {
    if (is_inline()) {
        char* block = static_cast<char*>(std::malloc(n ? n : 1));
        if (!block)
            throw std::bad_alloc();
        if (size_)
            std::memcpy(block, data_, size_);
        data_ = block;
    } else {
        // data_ changes only after the check, so when realloc fails the old block is still owned
        // and intact.
        char* block = static_cast<char*>(std::realloc(data_, n ? n : 1));
        if (!block)
            throw std::bad_alloc();
        data_ = block;
    }
    capacity_ = n;
}

void inline_buffer::resize(size_t n) {
    if (capacity_ < n)
        set_capacity(n);
    size_ = n;
}

size_t inline_buffer::append(substring bytes) {
    return append(bytes.begin, bytes.length());
}

size_t inline_buffer::append(const void* bytes, size_t length) {
    // With 500 bytes held, appending 12 asks for 513 and doubles 512 to 1024.
    reserve(size_ + length + 1);
    if (length)
        std::memcpy(data_ + size_, bytes, length);
    size_ += length;
    return length;
}

void inline_buffer::push_back(char c) {
    reserve(size_ + 1);
    data_[size_++] = c;
}

void inline_buffer::terminate() {
    reserve(size_ + 1);
    data_[size_] = 0;
}

// The pointer holds only until the buffer next grows, is released or is destroyed.
const char* inline_buffer::c_str() {
    terminate();
    return data_;
}

char* inline_buffer::release() {
    char* block;
    if (is_inline()) {
        block = static_cast<char*>(std::malloc(size_ ? size_ : 1));
        if (!block)
            throw std::bad_alloc();
        if (size_)
            std::memcpy(block, data_, size_);
    } else {
        block = data_;
    }
    size_ = 0;
    capacity_ = inline_capacity;
    data_ = inline_storage_;
    return block;
}

void write_inline_buffer(std::ostream& stream, const inline_buffer& buffer) {
    write_substring(stream, buffer.view());
}
