// The cache container: its exact bytes, and every kind of damage read as no cache.
#include "core/text/inline_buffer.h"
#include "support/temp_dir.h"
#include "text/syntax/cache/cache_file.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr uint32_t tag = cache_tag_value_tree;
// Its eight bytes all differ, so a wrong byte order would show in the golden bytes: the value is
// stored low byte first, as 88 77 66 55 44 33 22 11.
constexpr uint64_t stamp_a = 0x1122334455667788;
constexpr uint64_t stamp_b = 42;

std::string cache_bytes_hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class cache_file_test : public resources_test::resource_fixture {
protected:
    cache_file_test() {
        std::filesystem::create_directories(dir / "cache");
        // A file just over the read limit, sparse so that it costs nothing.
        std::ofstream(dir / "cache/huge.cache").close();
        std::filesystem::resize_file(dir / "cache/huge.cache", cache_read_limit + 1);
        mount({{"Cache/", dir / "cache", {}}});
    }

    // Reads find only catalogued files; a folder watch would report these writes.
    bool write_raw(const std::string& path, const std::string& bytes) {
        const bool written = loader.write_file(path, bytes.data(), bytes.size(), 2);
        rescan_all();
        return written;
    }

    bool write(const std::string& path, const void* data, uint64_t size) {
        const bool written = write_cache_file(loader, path, tag, stamp_a, stamp_b, data, size);
        rescan_all();
        return written;
    }

    // Reads into a buffer holding "keep"; the result and what the buffer holds afterwards.
    std::pair<bool, std::string> read_back(const std::string& path, uint64_t limit = cache_read_limit) {
        inline_buffer out;
        // The buffer starts non-empty so that both outcomes can be told apart. A successful read
        // must replace "keep", not append to it, and a failed read must leave it exactly as it
        // was, with no partial output.
        out.append("keep");
        const bool ok = read_cache_file(loader, path, tag, stamp_a, stamp_b, out, limit);
        return {ok, out.str()};
    }
};

const std::string payload = "hello hello hello hello hello!";

TEST_F(cache_file_test, writes_golden_bytes_and_reads_them_back) {
    ASSERT_TRUE(write("Cache/Pkg/deep/file.cache", payload.data(), payload.size()));
    std::ifstream in(dir / "cache/Pkg/deep/file.cache", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The 30 payload bytes (0x1e) become a 16-byte LZ4 block (0x10). Token 6f stands for six
    // literals, "hello ", then a match at offset 6 whose length is 15 + 0 from the extra byte + 4
    // = 19. Token 50 stands for the five closing literals, "ello!". 6 + 19 + 5 gives 30 again.
    EXPECT_EQ(cache_bytes_hex(bytes), "c243fca7"         // tag
                                      "00000000"         // reserved
                                      "8877665544332211" // stamp A
                                      "2a00000000000000" // stamp B
                                      "1e000000"         // uncompressed size
                                      "10000000"         // compressed size
                                      "6f68656c6c6f2006000050656c6c6f21");
    EXPECT_EQ(read_back("Cache/Pkg/deep/file.cache"), std::make_pair(true, payload));
}

TEST_F(cache_file_test, empty_payload_reads_back_empty) {
    // A null pointer is allowed with size 0. The read then succeeds with an empty string, which
    // keeps an empty payload distinct from having no cache.
    ASSERT_TRUE(write("Cache/empty.cache", nullptr, 0));
    EXPECT_EQ(read_back("Cache/empty.cache"), std::make_pair(true, std::string()));
}

TEST_F(cache_file_test, payload_over_lz4_limit_writes_nothing) {
    // The size passed is far beyond the 30 bytes that payload holds, so the write has to refuse on
    // the size alone, before it touches the data. Otherwise it would read past the end of the
    // string.
    EXPECT_FALSE(write("Cache/big.cache", payload.data(), cache_payload_limit + 1));
    EXPECT_FALSE(std::filesystem::exists(dir / "cache/big.cache"));
}

TEST_F(cache_file_test, every_damage_is_no_cache_and_leaves_output_untouched) {
    ASSERT_TRUE(write("Cache/good.cache", payload.data(), payload.size()));
    const std::string good = read("Cache/good.cache");
    ASSERT_GT(good.size(), cache_file_header_size);
    // Overwrites bytes in place and keeps the length. The offsets follow the golden layout: tag 0,
    // reserved 4, stamp A 8, stamp B 16, uncompressed size 24, compressed size 28, block 32.
    const auto with = [&](size_t offset, std::string replacement) {
        std::string bytes = good;
        bytes.replace(offset, replacement.size(), replacement);
        return bytes;
    };
    struct case_ {
        std::string name;
        std::string bytes;
    };
    // Replacements carry explicit lengths because some contain zero bytes. Numbers are low byte
    // first, so changing one byte at offset 8 moves stamp A by one. At offset 24, 00 20 00 00
    // claims 8192 bytes from a 16-byte block, and 1f claims 31 where the block gives 30.
    std::vector<case_> cases = {
        {"other tag", with(0, std::string("\xB3\xB8\xBB\xB6", 4))},
        {"reserved word", with(4, std::string("\x01", 1))},
        {"stamp A + 1", with(8, std::string("\x89", 1))},
        {"stamp A - 1", with(8, std::string("\x87", 1))},
        {"stamp B + 1", with(16, std::string("\x2b", 1))},
        {"stamp B - 1", with(16, std::string("\x29", 1))},
        {"one extra byte", good + "x"},
        {"corrupt block", with(32, std::string("\xFF", 1))},
        // One byte above the 1 MiB limit these reads pass.
        {"size above the limit", with(24, std::string("\x01\x00\x10\x00", 4))},
        {"tiny block claiming 4 GiB", with(24, std::string("\xFF\xFF\xFF\xFF", 4))},
        {"size beyond what the block can give", with(24, std::string("\x00\x20\x00\x00", 4))},
        {"size larger than the block gives", with(24, std::string("\x1f", 1))},
    };
    for (size_t cut = 0; cut < good.size(); ++cut)
        cases.push_back({"cut to " + std::to_string(cut), good.substr(0, cut)});
    for (const case_& c : cases) {
        ASSERT_TRUE(write_raw("Cache/bad.cache", c.bytes)) << c.name;
        EXPECT_EQ(read_back("Cache/bad.cache", 1 << 20), std::make_pair(false, std::string("keep")))
            << c.name;
    }
    EXPECT_EQ(read_back("Cache/missing.cache"), std::make_pair(false, std::string("keep")));
    EXPECT_EQ(read_back("Cache/huge.cache"), std::make_pair(false, std::string("keep")));
}

} // namespace
