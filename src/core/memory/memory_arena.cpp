// Block chaining, aligned allocation and merging of memory arenas.
#include "core/memory/memory_arena.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace {

// Carves allocations off the front of malloc blocks by moving a cursor towards a limit, and starts
// a new block when a request does not fit. The blocks form a singly linked list from newest to
// oldest through a link in their first 8 bytes, which clear() follows to free them and merge()
// rewires to join two arenas. The copy functions put their bytes in this memory, so nothing is
// freed singly.
constexpr size_t link_size = 8;

char* link_of(char* block) {
    char* previous;
    std::memcpy(&previous, block, sizeof previous);
    return previous;
}

void set_link(char* block, char* previous) {
    std::memcpy(block, &previous, sizeof previous);
}

// Rounds up by adding alignment - 1 and masking off the low bits: address 13 with alignment 8
// gives 20, then 16.
char* align_up(char* p, size_t alignment) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<char*>((v + alignment - 1) & ~(uintptr_t(alignment) - 1));
}

} // namespace

memory_arena::memory_arena(memory_arena&& other) noexcept
    : head_(other.head_), cursor_(other.cursor_), limit_(other.limit_), block_size_(other.block_size_),
      maximum_block_size_(other.maximum_block_size_) {
    // Leaves other without blocks, so its destructor frees nothing; it keeps its block sizes and
    // can allocate again.
    other.head_ = other.cursor_ = other.limit_ = nullptr;
}

memory_arena& memory_arena::operator=(memory_arena&& other) noexcept {
    // Without this check, clear() would free the very blocks about to be taken over.
    if (this == &other)
        return *this;
    clear();
    head_ = other.head_;
    cursor_ = other.cursor_;
    limit_ = other.limit_;
    block_size_ = other.block_size_;
    maximum_block_size_ = other.maximum_block_size_;
    other.head_ = other.cursor_ = other.limit_ = nullptr;
    return *this;
}

void memory_arena::clear() {
    for (char* block = head_; block;) {
        // The link lies inside the block, so it must be read before the free.
        char* previous = link_of(block);
        std::free(block);
        block = previous;
    }
    head_ = cursor_ = limit_ = nullptr;
}

// Links a new head block; the rest of the old head is abandoned. Returns the block.
char* memory_arena::new_block(size_t size) {
    char* block = static_cast<char*>(std::malloc(size));
    if (!block)
        throw std::bad_alloc();
    set_link(block, head_);
    head_ = block;
    cursor_ = block + link_size;
    limit_ = block + malloc_usable_size(block);
    // The caller has already chosen this block's size, so the doubling counts from the next block
    // on.
    if (block_size_ < maximum_block_size_)
        block_size_ *= 2;
    return block;
}

void* memory_arena::allocate(size_t n) {
    if (n > static_cast<size_t>(limit_ - cursor_)) {
        const size_t wanted = n + link_size;
        new_block(block_size_ > wanted ? block_size_ : wanted);
    }
    char* p = cursor_;
    cursor_ += n;
    return p;
}

void* memory_arena::allocate_aligned(size_t alignment, size_t n) {
    char* p = align_up(cursor_, alignment);
    // p > limit_ is tested first: aligning can step past the end, and the negative difference
    // would turn into a huge size_t.
    if (p > limit_ || n > static_cast<size_t>(limit_ - p)) {
        // Counts the full alignment as slack, so n bytes still fit wherever the aligned start
        // falls.
        const size_t wanted = alignment + n + link_size;
        char* block = new_block(block_size_ > wanted ? block_size_ : wanted);
        p = align_up(block + link_size, alignment);
    }
    cursor_ = p + n;
    return p;
}

void memory_arena::merge(memory_arena& other) {
    if (!other.head_)
        return;
    if (!head_) {
        head_ = other.head_;
        cursor_ = other.cursor_;
        limit_ = other.limit_;
    } else {
        char* oldest = other.head_;
        while (link_of(oldest))
            oldest = link_of(oldest);
        // Splices other's chain in behind the current head: A2, A1 and B2, B1 become A2, B2, B1,
        // A1. This link goes first, since the next line overwrites the head's link to A1.
        set_link(oldest, link_of(head_));
        set_link(head_, other.head_);
    }
    other.head_ = other.cursor_ = other.limit_ = nullptr;
}

substring memory_arena::copy(substring bytes) {
    const size_t n = bytes.length();
    char* p = static_cast<char*>(allocate(n));
    if (n)
        std::memcpy(p, bytes.begin, n);
    return substring(p, n);
}

const char* memory_arena::copy_c_str(substring bytes) {
    const size_t n = bytes.length();
    char* p = static_cast<char*>(allocate(n + 1));
    if (n)
        std::memcpy(p, bytes.begin, n);
    p[n] = 0;
    return p;
}

const char16_t* memory_arena::copy_wide_c_str(const char16_t* units, size_t n) {
    // Aligned to 2 so that reading the units through the returned pointer is well defined.
    char* p = static_cast<char*>(allocate_aligned(2, 2 * n + 2));
    if (n)
        std::memcpy(p, units, 2 * n);
    std::memset(p + 2 * n, 0, 2);
    return reinterpret_cast<const char16_t*>(p);
}

std::pair<const char32_t*, const char32_t*> memory_arena::copy_u32(const char32_t* first,
                                                                   const char32_t* last) {
    const size_t n = static_cast<size_t>(last - first);
    // Three code points take 16 bytes, the last four for the terminator.
    char32_t* p = static_cast<char32_t*>(allocate_aligned(4, 4 * n + 4));
    if (n)
        std::memcpy(p, first, 4 * n);
    p[n] = 0;
    return {p, p + n};
}
