/*
 * Compresses an empty, a one-byte and a repetitive source with lz4_compress_block and restores
 * each through decompress_to_buffer as method 1.
 */
#include "core/codec/compress.h"
#include "core/codec/decompress.h"
#include "core/text/inline_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(lz4_compress_block, blocks_decompress_back_to_the_source_and_append_to_the_output) {
    std::string repetitive;
    for (int i = 0; i < 2000; ++i)
        repetitive += "key " + std::to_string(i % 17) + "\n";
    for (const std::string& source : {std::string(), std::string("x"), repetitive}) {
        std::string out = "head";
        ASSERT_TRUE(lz4_compress_block(source.data(), source.size(), out)) << source.size();
        ASSERT_EQ(out.substr(0, 4), "head");
        inline_buffer back;
        // Skips the four bytes of "head", which the compressor must leave in place because it
        // appends.
        ASSERT_TRUE(decompress_to_buffer(1, out.data() + 4, out.size() - 4, back, source.size()))
            << source.size();
        EXPECT_EQ(std::string(back.data(), back.size()), source);
    }
    std::string out;
    ASSERT_TRUE(lz4_compress_block(repetitive.data(), repetitive.size(), out));
    // Guards against a block that merely stores its input, which the round trip alone would
    // accept.
    EXPECT_LT(out.size(), repetitive.size() / 4);
}

} // namespace
