// packed_text: the compact form in which undo entries keep removed text. Up to 12 UTF-8 bytes live
// inside the record, up to 63 in one heap block, longer texts in one LZ4-compressed heap block.
#pragma once

#include "core/text/unicode.h"

#include <cstdint>
#include <string>

class packed_text {
public:
    static constexpr uint32_t inline_capacity = 12;
    static constexpr uint32_t compressed_bit = 0x80000000u;
    static constexpr uint32_t compress_from = 64;

    packed_text() = default;
    explicit packed_text(u32_range code_points) { pack(code_points); }
    packed_text(const packed_text& other);
    packed_text(packed_text&& other) noexcept;
    packed_text& operator=(const packed_text& other);
    packed_text& operator=(packed_text&& other) noexcept;
    ~packed_text() { release(); }

    // Replaces the content.
    void pack(u32_range code_points);
    std::u32string unpack() const;

    // The count word: the UTF-8 length when inline, else the stored byte count (bit 31 when
    // compressed).
    uint32_t count() const { return n_; }
    bool is_inline() const { return n_ <= inline_capacity; }
    bool is_compressed() const { return (n_ & compressed_bit) != 0; }
    bool empty() const { return n_ == 0; }

private:
    static constexpr uint32_t uncompressed_marker = 0xFFFFFFFFu;
    struct heap_form {
        uint32_t unpacked_size;
        char* data;
    } __attribute__((packed));
    static_assert(sizeof(heap_form) == inline_capacity);

    uint32_t stored_bytes() const { return n_ & ~compressed_bit; }
    void release();
    void copy_from(const packed_text& other);

    uint32_t n_ = 0;
    union {
        char bytes_[inline_capacity];
        heap_form heap_;
    };
};
