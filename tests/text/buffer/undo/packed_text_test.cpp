// packed_text: the three forms by UTF-8 length, round trips, and ownership of the heap block.
#include "text/buffer/undo/packed_text.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

std::u32string repeated(char32_t c, size_t n) {
    return std::u32string(n, c);
}

TEST(packed_text, forms_by_utf8_length_and_round_trips) {
    struct row {
        const char* name;
        std::u32string text;
        uint32_t count; // the count word, bit 31 included
        bool is_inline;
        bool compressed;
    };
    // The rows sit on both sides of two limits: up to 12 UTF-8 bytes are inline, 13 to 63 lie
    // uncompressed in a block, and from 64 on the text is compressed. "é" takes two bytes, so 61
    // letters and one "é" make 63.
    const row rows[] = {
        {"empty", U"", 0, true, false},
        {"12 bytes", repeated(U'a', 12), 12, true, false},
        {"three 4-byte code points", U"😀😁😂", 12, true, false},
        {"13 bytes", repeated(U'a', 13), 13, false, false},
        {"63 bytes", repeated(U'a', 61) + U"é", 63, false, false},
        {"64 bytes", repeated(U'a', 64), 0, false, true},
        {"mixed long", repeated(U'ż', 300) + U"\n\t😀" + repeated(U'x', 1000), 0, false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const packed_text p{u32_range(r.text)};
        EXPECT_EQ(p.is_inline(), r.is_inline);
        EXPECT_EQ(p.is_compressed(), r.compressed);
        // For compressed rows just the flag bit is checked, so their count of 0 in the table is
        // not used.
        if (!r.compressed)
            EXPECT_EQ(p.count(), r.count);
        else
            EXPECT_NE(p.count() & packed_text::compressed_bit, 0u);
        EXPECT_EQ(p.unpack(), r.text);
    }
    // Incompressible text is stored compressed all the same.
    std::u32string noise;
    // The multiplier scatters the code points, and none repeats within the 200. Each takes three
    // bytes in UTF-8, 600 in all, far above the limit for compression.
    for (uint32_t i = 0; i < 200; ++i)
        noise.push_back(char32_t(0x4E00 + (i * 7919u) % 20000u));
    const packed_text p{u32_range(noise)};
    EXPECT_TRUE(p.is_compressed());
    EXPECT_EQ(p.unpack(), noise);
}

TEST(packed_text, copies_and_moves_own_their_blocks) {
    // One text for each form: inline, plain block and compressed.
    for (const std::u32string& text : {std::u32string(U"short"), repeated(U'b', 40), repeated(U'c', 500)}) {
        SCOPED_TRACE(text.size());
        auto source = std::make_unique<packed_text>(u32_range(text));
        packed_text copy(*source);
        packed_text assigned{u32_range(U"old text that is long enough for the heap")};
        assigned = *source;
        // The source is destroyed before the copies are read, so a block shared with it would show
        // up here.
        source.reset();
        EXPECT_EQ(copy.unpack(), text);
        EXPECT_EQ(assigned.unpack(), text);

        packed_text moved(std::move(copy));
        // A moved-from text must be empty, not merely destructible.
        EXPECT_EQ(copy.count(), 0u);
        EXPECT_EQ(copy.unpack(), U"");
        EXPECT_EQ(moved.unpack(), text);
        packed_text target{u32_range(repeated(U'd', 100))};
        target = std::move(moved);
        EXPECT_EQ(target.unpack(), text);
        // Assigning to itself must not free the block before it is read.
        target = target;
        EXPECT_EQ(target.unpack(), text);
        // Repacking replaces the content and frees the old block.
        target.pack(u32_range(U"x"));
        EXPECT_EQ(target.unpack(), U"x");
    }
}

} // namespace
