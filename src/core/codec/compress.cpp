// LZ4 block compression.
#include "core/codec/compress.h"

#include <lz4.h>

// Grows the string by LZ4's worst-case size, compresses straight into the new tail and then trims
// it to the bytes written, so earlier content stays in front and a failed call cuts back to the
// old length.
bool lz4_compress_block(const void* source, std::size_t source_length, std::string& out) {
    if (source_length > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE))
        return false;
    const int length = static_cast<int>(source_length);
    const int bound = LZ4_compressBound(length);
    if (bound <= 0)
        return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(bound));
    const int written =
        LZ4_compress_default(static_cast<const char*>(source), out.data() + start, length, bound);
    if (written <= 0 && length > 0) {
        out.resize(start);
        return false;
    }
    out.resize(start + static_cast<std::size_t>(written));
    return true;
}
