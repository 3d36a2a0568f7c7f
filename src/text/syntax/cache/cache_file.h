// The container of every cache file of the text engine: a 32-byte header (kind tag, reserved word,
// two source stamps, both sizes) followed by one LZ4 block, read and written through the resource
// loader.
#pragma once

#include "core/text/substring.h"

#include <cstdint>

class inline_buffer;
class resource_loader;

inline constexpr uint32_t cache_tag_compiled_lexer = 0x2514EF48;
inline constexpr uint32_t cache_tag_parsed_syntax = 0xB6BBB8B3;
inline constexpr uint32_t cache_tag_value_tree = 0xA7FC43C2;
inline constexpr uint32_t cache_tag_syntax_summary = 0xEE34BA29;
inline constexpr uint32_t cache_tag_meta_info_summary = 0x49EFCA78;

// LZ4's largest input.
inline constexpr uint64_t cache_payload_limit = 0x7E000000;
// What every reader of the system passes for a whole cache file.
inline constexpr uint64_t cache_read_limit = 0x40000000;

struct cache_file_header {
    uint32_t tag;
    uint32_t reserved;
    uint64_t stamp_a;
    uint64_t stamp_b;
    uint32_t uncompressed_size;
    uint32_t compressed_size;
};
inline constexpr size_t cache_file_header_size = 32;

// True when the file was written (atomically, its folder made first).
bool write_cache_file(resource_loader& loader, substring path, uint32_t tag, uint64_t stamp_a,
                      uint64_t stamp_b, const void* payload, uint64_t payload_size);
// True when `out` holds the payload; on false `out` is left as it was. A foreign, damaged, cut or
// stale file is simply no cache.
bool read_cache_file(resource_loader& loader, substring path, uint32_t tag, uint64_t stamp_a,
                     uint64_t stamp_b, inline_buffer& out, uint64_t limit);
