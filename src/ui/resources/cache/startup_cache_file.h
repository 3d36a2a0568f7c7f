// The start-up cache file: the magic, the payload's length and the payload as one LZ4 block; the
// payload holds a header text and the entries in path order.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "ui/resources/cache/startup_cache.h"

#include <functional>
#include <map>
#include <string>

// Paths in unsigned byte order, a prefix first.
using startup_cache_entries = std::map<std::string, SP<file_data>, std::less<>>;

// The largest payload a file may announce: LZ4 expands at most 255 times, and no start-up needs
// more than this.
inline constexpr uint64_t startup_cache_max_payload = 1u << 30;

// False for a foreign file (no magic) or a payload that does not decompress to exactly its stored
// length; the entries are then untouched. A cut payload keeps the entries read before the cut.
bool decode_startup_cache_file(substring file, std::string& header, startup_cache_entries& entries);
// False when the payload is too large to compress.
bool encode_startup_cache_file(const std::string& header, const startup_cache_entries& entries,
                               std::string& out);
