// Reading and writing the start-up cache file.
#include "ui/resources/cache/startup_cache_file.h"

#include "core/codec/byte_stream.h"
#include "core/codec/compress.h"
#include "core/codec/decompress.h"
#include "core/text/inline_buffer.h"

#include <algorithm>
#include <cstring>

namespace {

// The smallest entry: an empty path, two stamps and empty content.
constexpr size_t smallest_entry = 4 + 8 + 8 + 4;

// A length and that many bytes, cut short at the payload's end.
void read_cut_string(binary_input_stream& in, std::string& out) {
    uint32_t length = 0;
    in.read_u32(length);
    // A length of 100 with 10 bytes left yields those 10 bytes and leaves the stream at its end.
    const size_t taken = std::min<size_t>(length, in.remaining());
    out.assign(in.cursor, taken);
    in.cursor += taken;
}

// The caller makes sure that four bytes lie at the offset; the decoder compares the file size with
// 4 and 8 first.
uint32_t read_u32_at(substring bytes, size_t offset) {
    binary_input_stream in(bytes.begin + offset, bytes.end);
    uint32_t value = 0;
    in.read_u32(value);
    return value;
}

} // namespace

bool decode_startup_cache_file(substring file, std::string& header, startup_cache_entries& entries) {
    if (file.size() < 4 || read_u32_at(file, 0) != startup_cache_magic)
        return false;
    const uint64_t stored_length = file.size() >= 8 ? read_u32_at(file, 4) : 0;
    // The minimum keeps the start from passing the end when the file has only 4 to 7 bytes; the
    // block is then empty and the stored length 0.
    const substring block(file.begin + std::min<size_t>(8, file.size()), file.end);
    // Refused before any room is taken: no LZ4 block expands more than 255 times.
    if (stored_length > startup_cache_max_payload ||
        stored_length > 255 * static_cast<uint64_t>(block.size()))
        return false;
    inline_buffer payload;
    if (!decompress_to_buffer(1, block.begin, block.size(), payload, static_cast<size_t>(stored_length)))
        return false;

    binary_input_stream in(payload.data(), payload.data() + payload.size());
    std::string read_header;
    read_cut_string(in, read_header);
    uint32_t count = 0;
    in.read_u32(count);
    // Filled apart from the caller's map, which is replaced only after decompression has
    // succeeded.
    startup_cache_entries read;
    // The count is just an upper limit. An entry takes at least 4 + 8 + 8 + 4 = 24 bytes, so a
    // count of 1000 over 50 remaining bytes ends after two entries at most.
    for (uint32_t i = 0; i < count && in.remaining() >= smallest_entry; ++i) {
        std::string path;
        read_cut_string(in, path);
        SP<file_data> entry(new file_data());
        in.read_u64(entry->modification_time);
        in.read_u64(entry->size);
        read_cut_string(in, entry->content);
        // A repeated path keeps the later entry. One whose content was cut short is kept too, but
        // file_data::matches refuses it while its size still names the full length.
        read[std::move(path)] = std::move(entry);
    }
    header = std::move(read_header);
    entries = std::move(read);
    return true;
}

bool encode_startup_cache_file(const std::string& header, const startup_cache_entries& entries,
                               std::string& out) {
    binary_output_stream payload;
    payload.write_string(header);
    payload.write_u32(static_cast<uint32_t>(entries.size()));
    // Neither hits nor recorded is written, so a loaded entry starts at zero and must be used
    // again to stay in the file.
    for (const auto& [path, entry] : entries) {
        payload.write_string(path);
        payload.write_u64(entry->modification_time);
        payload.write_u64(entry->size);
        payload.write_string(entry->content);
    }
    // The decoder refuses anything above the same limit, which also keeps the length within the 32
    // bits written below.
    if (payload.size() > startup_cache_max_payload)
        return false;
    binary_output_stream head;
    head.write_u32(startup_cache_magic);
    head.write_u32(static_cast<uint32_t>(payload.size()));
    // The string starts with the 8 bytes of magic and length, and the block has to follow them,
    // because the decoder reads it from offset 8.
    std::string file(head.data(), head.size());
    if (!lz4_compress_block(payload.data(), payload.size(), file))
        return false;
    out = std::move(file);
    return true;
}
