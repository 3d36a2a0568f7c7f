// A bump allocator over a chain of heap blocks, freed all at once.
#pragma once

#include "core/text/substring.h"

#include <cstddef>
#include <utility>

// Memory handed out stays valid until the arena is cleared, moved from or destroyed.
// Each block starts with an 8-byte link to the previously allocated block.
class memory_arena {
public:
    memory_arena(size_t block_size, size_t maximum_block_size)
        : block_size_(block_size), maximum_block_size_(maximum_block_size) {}
    memory_arena(const memory_arena&) = delete;
    memory_arena& operator=(const memory_arena&) = delete;
    memory_arena(memory_arena&& other) noexcept;
    memory_arena& operator=(memory_arena&& other) noexcept;
    ~memory_arena() { clear(); }

    // Frees every block, newest first; the block size keeps its current value.
    void clear();
    // Not aligned beyond where the cursor happens to be.
    void* allocate(size_t n);
    // alignment is a power of two.
    void* allocate_aligned(size_t alignment, size_t n);
    // Takes every block of other, which is left without blocks; allocation continues in this
    // arena's current block.
    void merge(memory_arena& other);

    substring copy(substring bytes);
    const char* copy_c_str(substring bytes);
    const char16_t* copy_wide_c_str(const char16_t* units, size_t n);
    // 4-byte aligned, followed by a 0 code point that the returned end excludes.
    std::pair<const char32_t*, const char32_t*> copy_u32(const char32_t* first, const char32_t* last);

    size_t block_size() const { return block_size_; }
    size_t maximum_block_size() const { return maximum_block_size_; }
    bool has_blocks() const { return head_ != nullptr; }
    // Bytes left in the current block.
    size_t available() const { return static_cast<size_t>(limit_ - cursor_); }

private:
    char* new_block(size_t size);

    char* head_ = nullptr;
    char* cursor_ = nullptr;
    char* limit_ = nullptr;
    size_t block_size_;
    size_t maximum_block_size_;
};
