// The process-wide start-up cache: its mode, its entries and the file behind them.
#include "ui/resources/cache/startup_cache.h"

#include "core/base/log.h"
#include "core/concurrency/locks.h"
#include "core/fs/file.h"
#include "core/fs/file_pattern.h"
#include "ui/resources/cache/startup_cache_file.h"

#include <memory>
#include <string_view>

// The header declares this array with the same bound of 12, so adding or removing a pattern means
// changing both places.
const char* const startup_cache_exclusions[12] = {
    "*.hidden-tmLanguage", "*.hidden-tmLanguage.cache", "*.hidden-tmLanguage.rcache",
    "*.tmLanguage",        "*.tmLanguage.cache",        "*.tmLanguage.rcache",
    "*.velvane-syntax",    "*.velvane-syntax.cache",    "*.velvane-syntax.rcache",
    "*.tmPreferences",     "*.tmPreferences.cache",     "*.velvane_session",
};

namespace {

// Lookups answer in both serving modes, while storing needs serve_and_record. startup_cache_write
// moves either mode back to off.
enum class cache_mode : int { off = 0, serve_only = 1, serve_and_record = 2 };

// The file holds no more than this; a larger one is not read.
constexpr uint64_t cache_file_limit = 0x4000000;

struct cache_state {
    mutex lock;
    // Set by open before other threads use the cache; switched off under the lock.
    std::atomic<cache_mode> mode{cache_mode::off};
    startup_cache_entries entries;
    std::vector<file_pattern> exclusions;
    std::string file_path;
    std::string header;
};

// Built on first use and never deleted, so a thread still running while the process shuts down
// cannot meet a destroyed lock or map.
cache_state& state() {
    static cache_state* instance = new cache_state();
    return *instance;
}

} // namespace

void startup_cache_open(const std::string& cache_file_path, const char* const* exclusion_patterns,
                        size_t pattern_count, bool serve_only) {
    cache_state& cache = state();
    mutex_lock locked(cache.lock);
    cache.exclusions.clear();
    for (size_t i = 0; i < pattern_count; ++i)
        cache.exclusions.push_back(make_file_pattern(exclusion_patterns[i]));
    cache.file_path = cache_file_path;
    cache.entries.clear();
    cache.header.clear();
    std::string file;
    // A failed read or decode leaves the header and the entries as they were just cleared, so the
    // cache starts empty and still serves and records.
    if (read_file_to_string(cache_file_path.c_str(), file, cache_file_limit))
        decode_startup_cache_file(file, cache.header, cache.entries);
    // Stored last and with release order: a thread whose acquire load sees a mode other than off
    // also sees the patterns and entries filled in above.
    cache.mode.store(serve_only ? cache_mode::serve_only : cache_mode::serve_and_record,
                     std::memory_order_release);
}

bool startup_cache_lookup(substring path, SP<file_data>& out) {
    cache_state& cache = state();
    // Tested before taking the lock, so a closed cache costs one atomic load. If
    // startup_cache_write gets in between, it has emptied the map by the time the lock is free and
    // the lookup simply misses.
    if (cache.mode.load(std::memory_order_acquire) == cache_mode::off)
        return false;
    mutex_lock locked(cache.lock);
    const auto found = cache.entries.find(std::string_view(path.begin, path.size()));
    if (found == cache.entries.end())
        return false;
    // The caller shares the entry and has to raise its hits when it uses the bytes; a loaded entry
    // left at 0 is dropped by startup_cache_write.
    out = found->second;
    return true;
}

bool startup_cache_is_recording(substring path) {
    cache_state& cache = state();
    if (cache.mode.load(std::memory_order_acquire) != cache_mode::serve_and_record)
        return false;
    mutex_lock locked(cache.lock);
    return !file_pattern_list_matches(cache.exclusions, path);
}

void startup_cache_store(substring path, const char* data, uint64_t size, int64_t modification_time,
                         int64_t file_size) {
    if (!startup_cache_is_recording(path))
        return;
    // The bytes are copied before the lock is taken, so a large file does not hold up lookups on
    // other threads.
    SP<file_data> entry(new file_data());
    entry->recorded = 1;
    entry->modification_time = static_cast<uint64_t>(modification_time);
    entry->size = static_cast<uint64_t>(file_size);
    entry->content.assign(data, static_cast<size_t>(size));
    cache_state& cache = state();
    mutex_lock locked(cache.lock);
    // Written meanwhile: the cache is closed for good.
    if (cache.mode.load(std::memory_order_acquire) != cache_mode::serve_and_record)
        return;
    // Replaces an earlier entry for the same path. Holders of the old one keep it through their
    // own reference.
    cache.entries[path.to_string()] = std::move(entry);
}

void startup_cache_write() {
    cache_state& cache = state();
    mutex_lock locked(cache.lock);
    const bool serve_only = cache.mode.load(std::memory_order_acquire) == cache_mode::serve_only;
    cache.mode.store(cache_mode::off, std::memory_order_release);
    cache.header.clear();
    // A serving role saw only part of a start: what it did not use is no reason to drop it.
    if (serve_only) {
        cache.entries.clear();
        return;
    }
    size_t dropped = 0;
    size_t recorded = 0;
    for (auto at = cache.entries.begin(); at != cache.entries.end();) {
        const file_data& entry = *at->second;
        // Kept when used or stored in this run. An entry recorded now survives with 0 hits, since
        // its first chance to be served is the next start.
        if (entry.hits.load(std::memory_order_relaxed) == 0 && entry.recorded == 0) {
            at = cache.entries.erase(at);
            ++dropped;
            continue;
        }
        recorded += entry.recorded;
        ++at;
    }
    // With three loaded entries of which two were used, dropped is 1 and the file is rewritten
    // with two. Had all three been used and nothing stored, the file would be left alone.
    if (dropped > 0 || recorded > 0) {
        std::string file;
        // Never a torn cache: the old file or the new one, readable by this user only.
        if (!encode_startup_cache_file(cache.header, cache.entries, file) ||
            !write_file(cache.file_path.c_str(), file.data(), file.size(), write_file_atomic, 0600))
            log_stream() << "unable to write startup cache to " << cache.file_path;
    }
    cache.header.clear();
    cache.entries.clear();
}
