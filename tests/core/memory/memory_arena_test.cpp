// Block chaining, alignment, moving and merging of memory arenas.
#include "core/memory/memory_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks an arena that hands out memory from a chain of blocks, always from the head block, and
// starts a new one when a request does not fit. The constructor takes the first block size and the
// maximum that doubling may reach. Besides raw and aligned allocation, the tests cover the text
// copying helpers and the transfer of blocks between arenas, where earlier views must stay
// readable.
TEST(memory_arena, allocations_are_contiguous_within_a_block) {
    memory_arena arena(4096, 4096);
    EXPECT_EQ(arena.allocate(0), nullptr) << "no block yet";
    char* a = static_cast<char*>(arena.allocate(10));
    char* b = static_cast<char*>(arena.allocate(20));
    EXPECT_EQ(b, a + 10);
    EXPECT_TRUE(arena.has_blocks());
}

TEST(memory_arena, large_request_gets_its_own_block_and_abandons_the_rest) {
    memory_arena arena(4096, 4096);
    arena.allocate(100);
    const size_t left_before = arena.available();
    char* big = static_cast<char*>(arena.allocate(10000));
    // Writing all 10000 bytes lets a sanitizer catch a block that is too small.
    std::memset(big, 1, 10000);
    EXPECT_LT(arena.available(), left_before) << "the new block is the head";
}

TEST(memory_arena, block_size_doubles_up_to_the_maximum) {
    memory_arena arena(1024, 4096);
    arena.allocate(1);
    EXPECT_EQ(arena.block_size(), 2048u);
    // The first block of 1024 cannot hold 2000 more bytes, so a block of 2048 is taken and the
    // next size becomes 4096. The 4000 below again needs a new block, but the size is already at
    // its maximum.
    arena.allocate(2000);
    EXPECT_EQ(arena.block_size(), 4096u);
    arena.allocate(4000);
    EXPECT_EQ(arena.block_size(), 4096u);
    arena.clear();
    EXPECT_FALSE(arena.has_blocks());
    EXPECT_EQ(arena.block_size(), 4096u) << "keeps the doubled size";
}

TEST(memory_arena, aligned_allocations) {
    memory_arena arena(512, 512);
    for (size_t alignment : {1, 2, 4, 8, 16, 64, 256}) {
        // Three odd bytes push the cursor off alignment, so the next call has to pad.
        arena.allocate(3);
        void* p = arena.allocate_aligned(alignment, 40);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
        std::memset(p, 0, 40);
    }
    // 1000 bytes exceed the block size of 512, so alignment must also hold in an oversized block.
    void* big = arena.allocate_aligned(128, 1000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 128, 0u);
    std::memset(big, 0, 1000);
}

TEST(memory_arena, copies) {
    memory_arena arena(64, 64);
    const substring s = arena.copy("hello");
    EXPECT_EQ(s.to_string(), "hello");
    EXPECT_STREQ(arena.copy_c_str("world"), "world");
    // The source has no terminator; the zero checked at w[2] must come from the arena.
    const char16_t units[] = {u'a', u'b'};
    const char16_t* w = arena.copy_wide_c_str(units, 2);
    EXPECT_EQ(w[0], u'a');
    EXPECT_EQ(w[1], u'b');
    EXPECT_EQ(w[2], 0);
    const std::u32string text = U"x\U0001F600y";
    auto [first, last] = arena.copy_u32(text.data(), text.data() + text.size());
    EXPECT_EQ(std::u32string(first, last), text);
    EXPECT_EQ(*last, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 4, 0u);
}

TEST(memory_arena, move_and_merge_keep_every_allocation_alive) {
    std::vector<std::pair<substring, std::string>> copies;
    memory_arena a(64, 64), b(64, 64);
    // Each arena receives 25 copies, far more than one 64-byte block holds, so both own a chain by
    // the time they are merged.
    for (int i = 0; i < 50; ++i) {
        const std::string text = "text number " + std::to_string(i);
        copies.emplace_back((i % 2 ? a : b).copy(text), text);
    }
    char* cursor_block = static_cast<char*>(a.allocate(1));
    a.merge(b);
    EXPECT_FALSE(b.has_blocks());
    // Allocation goes on in a's current block.
    EXPECT_EQ(static_cast<char*>(a.allocate(1)), cursor_block + 1);
    memory_arena moved(std::move(a));
    EXPECT_FALSE(a.has_blocks());
    // The target already owns a block, which the move assignment has to release before it takes
    // over the others.
    memory_arena target(16, 16);
    target.copy("to be dropped");
    target = std::move(moved);
    for (const auto& [view, text] : copies)
        EXPECT_EQ(view.to_string(), text);

    // Merging into an arena without blocks is a case of its own: there is no head block to keep.
    memory_arena empty(64, 64);
    empty.merge(target);
    for (const auto& [view, text] : copies)
        EXPECT_EQ(view.to_string(), text);
}

} // namespace
