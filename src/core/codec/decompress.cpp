// Block decompression through zlib and LZ4.
#include "core/codec/decompress.h"

#include "core/text/inline_buffer.h"

#include <climits>
#include <lz4.h>
#include <zlib.h>

namespace {

// The number of bytes produced, or -1 on failure.
long long decompress_counted(int method, const void* source, std::size_t source_length, void* destination,
                             std::size_t destination_capacity) {
    if (method == 0) {
        // In and out: uncompress reads the room available from it and overwrites it with the bytes
        // written. A stream that needs more room returns an error, hence -1.
        uLongf produced = destination_capacity;
        if (uncompress(static_cast<Bytef*>(destination), &produced, static_cast<const Bytef*>(source),
                       source_length) != Z_OK)
            return -1;
        return static_cast<long long>(produced);
    }
    if (method == 1 || method == 2) {
        // LZ4 takes its sizes as int, so larger ones are refused before the casts below could
        // change their value.
        if (source_length > INT_MAX || destination_capacity > INT_MAX)
            return -1;
        const int produced =
            LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
                                static_cast<int>(source_length), static_cast<int>(destination_capacity));
        return produced < 0 ? -1 : produced;
    }
    return -1;
}

} // namespace

bool decompress_block(int method, const void* source, std::size_t source_length, void* destination,
                      std::size_t destination_capacity) {
    // A block shorter than the capacity passes: 80 bytes into room for 100 gives 80, which is not
    // negative. The caller does not learn the count.
    return decompress_counted(method, source, source_length, destination, destination_capacity) >= 0;
}

bool decompress_to_buffer(int method, const void* source, std::size_t source_length, inline_buffer& out,
                          std::size_t decompressed_size) {
    // The buffer keeps this size when decompression fails, so its length says nothing about
    // success; only the return value does.
    out.resize(decompressed_size);
    // A block that yields fewer bytes than announced would leave uninitialised bytes in the record.
    return decompress_counted(method, source, source_length, out.data(), decompressed_size) ==
           static_cast<long long>(decompressed_size);
}
