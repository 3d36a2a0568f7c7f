// Little-endian binary streams, block decompression and the raw command-line flag search.
#include "core/codec/byte_stream.h"
#include "core/codec/decompress.h"
#include "core/system/command_line_flag.h"
#include "core/text/inline_buffer.h"

#include <gtest/gtest.h>

#include <lz4.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Takes the size explicitly, because the written bytes contain zeros that would end a C string
// early.
std::string bytes_of(const binary_output_stream& s) {
    return std::string(s.data(), s.size());
}

// Integers go out with the lowest byte first, and a string is preceded by its length as a u32. 24
// becomes 18 00 00 00 and "abc" becomes 03 00 00 00 and three letters, 11 bytes in all. The
// expected literals pass their length because they contain zeros.
TEST(binary_output_stream, writes_little_endian_integers_and_length_prefixed_strings) {
    binary_output_stream s;
    s.write_u32(24);
    s.write_string("abc");
    EXPECT_EQ(bytes_of(s), std::string("\x18\0\0\0\x03\0\0\0abc", 11));

    binary_output_stream all;
    all.write_u8(0xAB);
    all.write_u16(0x0102);
    all.write_u64(0x0807060504030201ull);
    // An empty byte range still writes its length, four zero bytes. Together with the 1, 2 and 8
    // bytes before it the stream holds 15.
    all.write_bytes(substring());
    EXPECT_EQ(bytes_of(all), std::string("\xAB\x02\x01\x01\x02\x03\x04\x05\x06\x07\x08\0\0\0\0", 15));
}

// Nothing is allocated until the first write. After that the capacity doubles until the data fits:
// 301 bytes need 512, and 1301 bytes pass over 1024 to 2048.
TEST(binary_output_stream, grows_by_doubling_from_256_bytes_and_leaves_borrowed_storage) {
    binary_output_stream s;
    EXPECT_EQ(s.capacity(), 0u);
    s.write_u8(1);
    EXPECT_EQ(s.capacity(), 256u);
    s.extend(300);
    EXPECT_EQ(s.capacity(), 512u);
    s.extend(1000);
    EXPECT_EQ(s.capacity(), 2048u);
    EXPECT_EQ(s.size(), 1301u);

    char storage[8];
    binary_output_stream borrowed(storage, sizeof storage);
    // Four of the eight borrowed bytes are used, so the stream still writes in place. The next
    // eight bytes would make 12, which no longer fit and force the move to the heap.
    borrowed.write_u32(0x11223344);
    EXPECT_EQ(borrowed.data(), storage);
    borrowed.write_u64(5); // the first growth copies into a heap block the stream owns
    EXPECT_NE(borrowed.data(), storage);
    EXPECT_EQ(borrowed.size(), 12u);
    // The bytes written before the move must have come along to the new block.
    EXPECT_EQ(bytes_of(borrowed).substr(0, 4), "\x44\x33\x22\x11");
}

// The format has no type marks, so the reads must follow the writes in the same order and widths.
// The string with a zero inside comes back whole because its length is stored, and remaining()
// shows that nothing was left or read twice.
TEST(binary_input_stream, reads_what_the_output_stream_wrote) {
    binary_output_stream s;
    s.write_u8(7);
    s.write_u16(65000);
    s.write_u32(4000000000u);
    s.write_u64(~0ull - 1);
    s.write_string(std::string("x\0y", 3));
    s.write_bytes(substring(std::string(600, 'q')));
    binary_input_stream in(s.data(), s.data() + s.size());
    std::uint8_t a;
    std::uint16_t b;
    std::uint32_t c;
    std::uint64_t d;
    std::string text;
    inline_buffer buffer;
    in.read_u8(a);
    in.read_u16(b);
    in.read_u32(c);
    in.read_u64(d);
    in.read_string(text);
    in.read_bytes(buffer);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 65000);
    EXPECT_EQ(c, 4000000000u);
    EXPECT_EQ(d, ~0ull - 1);
    EXPECT_EQ(text, std::string("x\0y", 3));
    EXPECT_EQ(buffer.str(), std::string(600, 'q'));
    EXPECT_EQ(in.remaining(), 0u);
}

// Three bytes are too few for a u32, so the read gives 0 rather than a partly filled number and
// uses up the rest. Later reads then also find no data and yield zero or an empty string. The
// starting values 99, 9 and "old" show that the outputs really are overwritten.
TEST(binary_input_stream, short_records_read_as_zeros_and_leave_the_cursor_at_the_end) {
    const char data[] = {1, 2, 3};
    binary_input_stream in(data, data + 3);
    std::uint32_t v = 99;
    in.read_u32(v);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(in.cursor, in.end);
    std::uint8_t byte = 9;
    std::uint64_t wide = 9;
    std::string text = "old";
    in.read_u8(byte);
    in.read_u64(wide);
    in.read_string(text);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(wide, 0u);
    EXPECT_EQ(text, "");
}

// The length is checked before anything is read or allocated. With 10 announced and 4 bytes
// present, the field reads as empty and the cursor goes to the end, so the remaining bytes are not
// taken for the next field.
TEST(binary_input_stream, length_fields_beyond_the_data_or_the_cap_mark_the_record_corrupt) {
    struct row {
        std::uint32_t length;
        std::size_t bytes_following;
    };
    const row rows[] = {{10, 4}, {5, 4}, {0xFFFFFFFF, 16}, {binary_stream_max_field + 1, 0}};
    for (const row& r : rows) {
        binary_output_stream s;
        s.write_u32(r.length);
        // extend enlarges the stream and returns the start of the new space, which the caller has
        // to fill.
        std::memset(s.extend(r.bytes_following), 'z', r.bytes_following);
        binary_input_stream in(s.data(), s.data() + s.size());
        std::string text = "old";
        in.read_string(text);
        EXPECT_EQ(text, "") << r.length;
        EXPECT_EQ(in.cursor, in.end) << r.length;
        // A second reader over the same bytes is needed, since the first one already stands at the
        // end.
        binary_input_stream again(s.data(), s.data() + s.size());
        inline_buffer buffer;
        buffer.append(substring("old"));
        again.read_bytes(buffer);
        EXPECT_EQ(buffer.size(), 0u) << r.length;
        EXPECT_LT(buffer.capacity(), 4096u) << "no allocation for a damaged length";
    }
    // A length that exactly fits is read.
    binary_output_stream exact;
    exact.write_string("four");
    binary_input_stream in(exact.data(), exact.data() + exact.size());
    std::string text;
    in.read_string(text);
    EXPECT_EQ(text, "four");
}

// Method 0 takes a zlib block, and methods 1 and 2 both take the same LZ4 block. Each has to
// restore the text and to report damage by returning false.
TEST(decompress, zlib_and_lz4_blocks_decompress_and_damage_is_reported) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::string original(20000, '\0');
    for (char& c : original)
        c = "abcdefgh"[random() % 8]; // compressible

    std::vector<char> zlib_block(compressBound(original.size()));
    // compress reads this as the room available and replaces it with the number of bytes written.
    // Only that many bytes of the block are valid.
    uLongf zlib_size = zlib_block.size();
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(zlib_block.data()), &zlib_size,
                       reinterpret_cast<const Bytef*>(original.data()), original.size()),
              Z_OK);
    std::vector<char> lz4_block(LZ4_compressBound(static_cast<int>(original.size())));
    // LZ4 returns the compressed size, or 0 on failure. The vector keeps its larger bound size, so
    // the real size is passed on separately.
    const int lz4_size =
        LZ4_compress_default(original.data(), lz4_block.data(), static_cast<int>(original.size()),
                             static_cast<int>(lz4_block.size()));
    ASSERT_GT(lz4_size, 0);

    struct row {
        int method;
        const char* data;
        std::size_t size;
    };
    const row rows[] = {{0, zlib_block.data(), zlib_size},
                        {1, lz4_block.data(), static_cast<std::size_t>(lz4_size)},
                        {2, lz4_block.data(), static_cast<std::size_t>(lz4_size)}};
    for (const row& r : rows) {
        std::string out(original.size(), '\0');
        EXPECT_TRUE(decompress_block(r.method, r.data, r.size, out.data(), out.size())) << r.method;
        EXPECT_EQ(out, original) << r.method;

        inline_buffer buffer;
        EXPECT_TRUE(decompress_to_buffer(r.method, r.data, r.size, buffer, original.size())) << r.method;
        EXPECT_EQ(buffer.str(), original) << r.method;

        // Too small a destination, a truncated block, and an announced size larger than the block
        // yields all fail.
        std::string small(original.size() / 2, '\0');
        EXPECT_FALSE(decompress_block(r.method, r.data, r.size, small.data(), small.size())) << r.method;
        EXPECT_FALSE(decompress_block(r.method, r.data, r.size / 2, out.data(), out.size())) << r.method;
        inline_buffer larger;
        // The announced size has to be met exactly: the block yields 20000 bytes, so asking for
        // 20010 fails even though nothing in the block is damaged.
        EXPECT_FALSE(decompress_to_buffer(r.method, r.data, r.size, larger, original.size() + 10))
            << r.method;
    }

    std::string untouched = "keep";
    // An unknown method is refused before the destination is touched.
    EXPECT_FALSE(decompress_block(3, zlib_block.data(), zlib_size, untouched.data(), untouched.size()));
    EXPECT_EQ(untouched, "keep");
    // 0x7f cannot start a zlib stream: its low four bits give the compression method 15, whereas
    // deflate is 8.
    const std::string garbage(64, '\x7f');
    std::string out(100, '\0');
    EXPECT_FALSE(decompress_block(0, garbage.data(), garbage.size(), out.data(), out.size()));
}

// The flag must equal a whole argument, case included, so "--post_update=1" and "--POST_UPDATE" do
// not match. With a count of 5 the last entry is found, with 4 it is out of reach, and a count of
// 0 must not lead to any access.
TEST(command_line_flag, matches_whole_arguments_after_the_program_name) {
    const char* argv[] = {"--post_update", "x", "--post_update=1", "--POST_UPDATE", "--post_update"};
    EXPECT_TRUE(has_command_line_flag("--post_update", 5, argv));
    EXPECT_FALSE(has_command_line_flag("--post_update", 4, argv)); // argv[0] is not searched
    EXPECT_FALSE(has_command_line_flag("--post_update", 1, argv));
    EXPECT_FALSE(has_command_line_flag("--post_update", 0, argv));
}

} // namespace
