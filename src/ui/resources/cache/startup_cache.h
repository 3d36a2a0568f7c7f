// The start-up cache: the bytes of every resource read while the program starts, kept in one LZ4
// compressed file and served on the next start while each file's size and modification time are
// unchanged. One process-wide table under one lock: the main thread and the I/O workers use it.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// One cached file. Stays valid for its holder after the cache replaces or drops it.
class file_data : public ref_counted {
public:
    // Uses in this run; raised by the reader that serves the entry, from any thread.
    std::atomic<uint32_t> hits{0};
    // 1 when stored in this run.
    uint32_t recorded = 0;
    // As the resource loader's stat reports it (file times).
    uint64_t modification_time = 0;
    uint64_t size = 0;
    std::string content;

    // The stat a reader just made still describes these bytes.
    bool matches(int64_t stat_size, int64_t stat_modification_time) const {
        return stat_size >= 0 && static_cast<uint64_t>(stat_size) == size && size == content.size() &&
               static_cast<uint64_t>(stat_modification_time) == modification_time;
    }
};

inline constexpr uint32_t startup_cache_magic = 0x3A6FBAC5;

// Syntax definitions, meta information, their compiled caches and session files are never cached.
extern const char* const startup_cache_exclusions[12];

// Loads the file (a missing, foreign or damaged one gives an empty cache) and starts serving;
// recording too unless serve_only. Called once, before other threads use the cache.
void startup_cache_open(const std::string& cache_file_path, const char* const* exclusion_patterns,
                        size_t pattern_count, bool serve_only);
// Nothing while the cache is off.
bool startup_cache_lookup(substring path, SP<file_data>& out);
bool startup_cache_is_recording(substring path);
void startup_cache_store(substring path, const char* data, uint64_t size, int64_t modification_time,
                         int64_t file_size);
// Rewrites the file when an entry was recorded or dropped (never after a serve-only open), then
// switches the cache off.
void startup_cache_write();
