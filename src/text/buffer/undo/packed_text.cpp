// Packing code points into the three forms of packed_text and back.
#include "text/buffer/undo/packed_text.h"

#include "core/codec/compress.h"
#include "core/codec/decompress.h"

#include <cstring>
#include <memory>

namespace {

// Has to agree exactly with what utf32_encode_utf8 writes, because pack sizes its buffers by it
// with no slack. A value above 0x10FFFF counts as three bytes.
size_t utf8_size(u32_range code_points) {
    size_t n = 0;
    for (const char32_t* p = code_points.begin; p != code_points.end; ++p) {
        const uint32_t c = uint32_t(*p);
        n += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 || c > 0x10FFFF ? 3 : 4;
    }
    return n;
}

std::u32string decode(const char* bytes, size_t length) {
    return utf8_to_utf32(substring(bytes, length));
}

} // namespace

packed_text::packed_text(const packed_text& other) {
    copy_from(other);
}

packed_text::packed_text(packed_text&& other) noexcept : n_(other.n_) {
    // The inline bytes and heap_form share the same 12 bytes, so one copy moves either form.
    // Zeroing the source's count then keeps its destructor from freeing the block that now belongs
    // here.
    std::memcpy(bytes_, other.bytes_, inline_capacity);
    other.n_ = 0;
}

packed_text& packed_text::operator=(const packed_text& other) {
    // Without this test, self-assignment would free the block before copying from it.
    if (this != &other) {
        release();
        copy_from(other);
    }
    return *this;
}

packed_text& packed_text::operator=(packed_text&& other) noexcept {
    if (this != &other) {
        release();
        n_ = other.n_;
        std::memcpy(bytes_, other.bytes_, inline_capacity);
        other.n_ = 0;
    }
    return *this;
}

void packed_text::release() {
    // A compressed text passes this test too, whatever its size, because bit 31 makes the count
    // word large.
    if (n_ > inline_capacity)
        delete[] heap_.data;
    n_ = 0;
}

// Overwrites whatever is here without freeing it, so callers must hold nothing or call release
// first.
void packed_text::copy_from(const packed_text& other) {
    n_ = other.n_;
    if (is_inline()) {
        std::memcpy(bytes_, other.bytes_, inline_capacity);
        return;
    }
    const uint32_t length = stored_bytes();
    char* data = new char[length];
    std::memcpy(data, other.heap_.data, length);
    heap_.unpacked_size = other.heap_.unpacked_size;
    heap_.data = data;
}

void packed_text::pack(u32_range code_points) {
    release();
    const size_t length = utf8_size(code_points);
    bool invalid = false;
    if (length <= inline_capacity) {
        utf32_encode_utf8(code_points, bytes_, invalid);
        n_ = uint32_t(length);
        return;
    }
    if (length < compress_from) {
        char* data = new char[length];
        utf32_encode_utf8(code_points, data, invalid);
        heap_.unpacked_size = uncompressed_marker;
        heap_.data = data;
        n_ = uint32_t(length);
        return;
    }
    std::unique_ptr<char[]> utf8(new char[length]);
    utf32_encode_utf8(code_points, utf8.get(), invalid);
    std::string compressed;
    // LZ4's worst case for a block, so the output need not grow: 1000 bytes reserve 1000 + 3 + 16
    // = 1019.
    compressed.reserve(length + length / 255 + 16);
    if (!lz4_compress_block(utf8.get(), length, compressed)) {
        // Beyond LZ4's input limit: keep the bytes as they are rather than lose the text.
        heap_.unpacked_size = uncompressed_marker;
        heap_.data = utf8.release();
        n_ = uint32_t(length);
        return;
    }
    char* data = new char[compressed.size()];
    std::memcpy(data, compressed.data(), compressed.size());
    heap_.unpacked_size = uint32_t(length);
    heap_.data = data;
    // The bit does more than mark the form: a long run of one character can compress to 12 bytes
    // or fewer, and without it such a block would be taken for inline text and never freed.
    n_ = uint32_t(compressed.size()) | compressed_bit;
}

std::u32string packed_text::unpack() const {
    if (is_inline())
        return decode(bytes_, n_);
    if (heap_.unpacked_size == uncompressed_marker)
        return decode(heap_.data, stored_bytes());
    const size_t length = heap_.unpacked_size;
    std::unique_ptr<char[]> utf8(new char[length]);
    // A block that does not decompress gives an empty string, which callers cannot tell from an
    // empty text.
    if (!decompress_block(2, heap_.data, stored_bytes(), utf8.get(), length))
        return {};
    return decode(utf8.get(), length);
}
