#include "ui/resources/cache/startup_cache.h"

const startup_cache_entry* startup_cache_lookup(substring) {
    return nullptr;
}

bool startup_cache_is_recording(substring) {
    return false;
}

void startup_cache_store(substring, const char*, uint64_t, int64_t, int64_t) {}

void startup_cache_count_hit(const startup_cache_entry&) {}
