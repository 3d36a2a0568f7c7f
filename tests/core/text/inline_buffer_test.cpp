// Growth, appending, terminating and hand-over of inline buffers.
#include "core/text/inline_buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

TEST(inline_buffer, stays_inline_up_to_512_bytes) {
    inline_buffer b;
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(b.capacity(), 512u);
    // 511 bytes plus the terminating NUL fill the inline 512 exactly, so reading c_str()
    // afterwards needs no growth.
    b.append(std::string(511, 'x'));
    EXPECT_TRUE(b.is_inline());
    EXPECT_EQ(b.capacity(), 512u);
    EXPECT_STREQ(b.c_str(), std::string(511, 'x').c_str());
    EXPECT_EQ(b.size(), 511u);
}

TEST(inline_buffer, grows_by_doubling_and_keeps_contents) {
    inline_buffer b;
    const std::string text(513, 'y');
    // One byte more than the inline space holds, so the capacity doubles once.
    EXPECT_EQ(b.append(text), 513u);
    EXPECT_FALSE(b.is_inline());
    EXPECT_EQ(b.capacity(), 1024u);
    EXPECT_EQ(b.str(), text);
    std::string expected = text;
    for (int i = 0; i < 3000; ++i) {
        b.push_back(static_cast<char>('a' + i % 26));
        expected.push_back(static_cast<char>('a' + i % 26));
    }
    EXPECT_EQ(b.str(), expected);
    // The contents are now 513 + 3000 = 3513 bytes, which takes the capacity from 1024 through
    // 2048 to 4096.
    EXPECT_EQ(b.capacity(), 4096u);
    b.reserve(10);
    EXPECT_EQ(b.capacity(), 4096u) << "never shrinks";
}

TEST(inline_buffer, resize_sets_exact_capacity) {
    inline_buffer b;
    b.append("keep");
    // Growth by resize takes the requested size as it is, where appending would have gone to 1024.
    b.resize(600);
    EXPECT_EQ(b.capacity(), 600u);
    EXPECT_EQ(b.size(), 600u);
    // Only the first four bytes are compared, so the test does not depend on what resize leaves in
    // the other 596.
    EXPECT_EQ(b.view().to_string().substr(0, 4), "keep");
    b.resize(2);
    EXPECT_EQ(b.str(), "ke");
    EXPECT_EQ(b.capacity(), 600u);
}

TEST(inline_buffer, terminate_does_not_count_the_nul) {
    inline_buffer b;
    b.resize(512);
    EXPECT_EQ(b.capacity(), 512u);
    // All 512 bytes are in use, so the NUL needs a 513th and forces a doubling.
    b.terminate();
    EXPECT_EQ(b.size(), 512u);
    EXPECT_EQ(b.capacity(), 1024u);
    EXPECT_EQ(b.data()[512], '\0');
}

TEST(inline_buffer, release_hands_over_and_resets) {
    // 5 bytes are still inline and 700 are not; in both cases release must return a block that
    // free accepts.
    for (size_t n : {size_t(5), size_t(700)}) {
        inline_buffer b;
        b.append(std::string(n, 'z'));
        // Must be read before release, which sets the size back to 0.
        const size_t size = b.size();
        char* block = b.release();
        EXPECT_EQ(std::string(block, size), std::string(n, 'z'));
        std::free(block);
        EXPECT_EQ(b.size(), 0u);
        EXPECT_EQ(b.capacity(), 512u);
        EXPECT_TRUE(b.is_inline());
        b.append("again");
        EXPECT_EQ(b.str(), "again");
    }
}

TEST(inline_buffer, writes_to_a_stream) {
    inline_buffer b;
    b.append("line");
    std::ostringstream out;
    write_inline_buffer(out, b);
    EXPECT_EQ(out.str(), "line");
}

} // namespace
