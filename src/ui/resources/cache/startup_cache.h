// The start-up cache as the resource loader asks it: an entry for a resource path, whether reads
// of a path are being recorded, and storing what was read.
#pragma once

#include "core/text/substring.h"

#include <cstdint>

struct startup_cache_entry {
    const char* data = nullptr;
    uint64_t size = 0;
    int64_t last_write_time = 0;
};

// The cache is off until it is opened: nothing is found and nothing is recorded.
const startup_cache_entry* startup_cache_lookup(substring path);
bool startup_cache_is_recording(substring path);
void startup_cache_store(substring path, const char* data, uint64_t size, int64_t last_write_time,
                         int64_t file_size);
// Counts one use of an entry served instead of a read.
void startup_cache_count_hit(const startup_cache_entry& entry);
