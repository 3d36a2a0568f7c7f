// Reading and writing cache containers.
#include "text/syntax/cache/cache_file.h"

#include "core/codec/decompress.h"
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/text/inline_buffer.h"
#include "ui/resources/loader/resource_loader.h"

#include <cstring>
#include <lz4.h>

namespace {

// LZ4 cannot expand a block by more than this factor; a header claiming more is not ours.
constexpr uint64_t lz4_max_expansion = 255;
constexpr uint64_t lz4_expansion_slack = 64;

// Stores the low byte first whatever the host's byte order, which is what header_cursor::take
// expects: 0x2514EF48 becomes the bytes 48 EF 14 25.
void put_u32(char* at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>(v >> (8 * i));
}

void put_u64(char* at, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<char>(v >> (8 * i));
}

// Reads little-endian fields; one that does not fit what is left reads as 0 and ends the cursor.
class header_cursor {
public:
    header_cursor(const char* begin, const char* end) : at_(begin), end_(end) {}

    uint64_t take(int width) {
        // Jumping to the end, not only returning 0, keeps a later, narrower field from being
        // picked out of the leftover bytes.
        if (end_ - at_ < width) {
            at_ = end_;
            return 0;
        }
        uint64_t v = 0;
        // Going through unsigned char stops a byte such as 0x80 from sign-extending over the
        // higher bytes, and widening to 64 bits first makes shifts up to 56 valid.
        for (int i = 0; i < width; ++i)
            v |= static_cast<uint64_t>(static_cast<unsigned char>(at_[i])) << (8 * i);
        at_ += width;
        return v;
    }
    const char* position() const { return at_; }

private:
    const char* at_;
    const char* end_;
};

} // namespace

bool write_cache_file(resource_loader& loader, substring path, uint32_t tag, uint64_t stamp_a,
                      uint64_t stamp_b, const void* payload, uint64_t payload_size) {
    // Keeps the casts to int below in range.
    if (payload_size > cache_payload_limit)
        return false;
    inline_buffer buffer;
    // Room for the header plus LZ4's worst case, the same sum LZ4_compressBound gives: a 1000-byte
    // payload may need 1000 + 3 + 16 = 1019 bytes.
    buffer.resize(cache_file_header_size + payload_size + payload_size / 255 + 16);
    const int bound = LZ4_compressBound(static_cast<int>(payload_size));
    const int n =
        LZ4_compress_default(static_cast<const char*>(payload), buffer.data() + cache_file_header_size,
                             static_cast<int>(payload_size), bound);
    if (payload_size != 0 && n <= 0)
        return false;
    // Cuts off the unused worst-case tail. The header is filled in only now because n is not known
    // before compression.
    buffer.resize(cache_file_header_size + static_cast<size_t>(n));
    char* header = buffer.data();
    put_u32(header, tag);
    put_u32(header + 4, 0);
    put_u64(header + 8, stamp_a);
    put_u64(header + 16, stamp_b);
    put_u32(header + 24, static_cast<uint32_t>(payload_size));
    put_u32(header + 28, static_cast<uint32_t>(n));
    loader.create_directory(path_directory(path), true);
    return loader.write_file(path, buffer.data(), buffer.size(), write_file_atomic);
}

bool read_cache_file(resource_loader& loader, substring path, uint32_t tag, uint64_t stamp_a,
                     uint64_t stamp_b, inline_buffer& out, uint64_t limit) {
    inline_buffer file;
    if (!loader.read_file(path, file, limit))
        return false;
    header_cursor cursor(file.data(), file.data() + file.size());
    cache_file_header header{};
    header.tag = static_cast<uint32_t>(cursor.take(4));
    header.reserved = static_cast<uint32_t>(cursor.take(4));
    header.stamp_a = cursor.take(8);
    header.stamp_b = cursor.take(8);
    header.uncompressed_size = static_cast<uint32_t>(cursor.take(4));
    header.compressed_size = static_cast<uint32_t>(cursor.take(4));
    const auto rest = static_cast<uint64_t>(file.data() + file.size() - cursor.position());
    // The size test is needed besides the others: a file cut to 24 bytes with the right tag and
    // stamps reads both sizes as 0, which agrees with the 0 bytes left over.
    if (header.tag != tag || header.reserved != 0 || header.stamp_a != stamp_a || header.stamp_b != stamp_b ||
        header.compressed_size != static_cast<uint32_t>(rest) || file.size() < cache_file_header_size)
        return false;
    // The header is checked against what the block could possibly give before anything is sized
    // to it, so a damaged size cannot ask for gigabytes.
    const uint64_t claimed = header.uncompressed_size;
    // A 10-byte block may claim at most 255 * 10 + 64 = 2614 bytes; the 64-bit constants keep the
    // product from wrapping.
    if (claimed > limit || claimed > lz4_max_expansion * header.compressed_size + lz4_expansion_slack)
        return false;
    // Decoding into a separate buffer is what leaves out untouched when the block turns out to be
    // damaged.
    inline_buffer decoded;
    if (!decompress_to_buffer(2, cursor.position(), header.compressed_size, decoded, claimed))
        return false;
    out.resize(decoded.size());
    if (!decoded.empty())
        std::memcpy(out.data(), decoded.data(), decoded.size());
    return true;
}
