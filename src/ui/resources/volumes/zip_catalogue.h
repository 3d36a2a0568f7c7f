// The sorted index of one zip package and single entries read out of it. The index is built from
// the archive's central directory, or from the copy the start-up cache keeps, in which case the
// archive is opened only by the first read. Lookups ignore ASCII case through the loader's order.
#pragma once

#include "core/fs/file_pattern.h"
#include "core/memory/memory_arena.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "ui/resources/volumes/zip_archive.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class binary_output_stream;
class inline_buffer;

// A plain function: a fixed order with no state of its own.
using zip_compare_function = int32_t (*)(substring a, substring b);

class zip_catalogue : public ref_counted {
public:
    // No entries: what a volume holds until its archive is indexed.
    zip_catalogue();
    // From the cached index bytes when given (the archive then opens at the first read), else from
    // the archive; one that cannot be opened gives no entries.
    zip_catalogue(substring archive_path, zip_compare_function compare, const char* cached_index,
                  size_t cached_length);

    const zip_entry* find_entry(substring path) const;
    // Appends the whole entry when it is known and at most limit bytes; out is as before otherwise.
    bool read_entry(substring path, inline_buffer& out, uint64_t limit);
    // The same into a new array. Any thread.
    bool read_entry(substring path, uint64_t limit, std::unique_ptr<char[]>& data, uint64_t& size);
    // Entries whose file name part matches, in catalogue order.
    void list_files(const file_pattern& pattern, std::vector<const zip_entry*>& out) const;
    // The index as the start-up cache keeps it.
    void write_index(binary_output_stream& out) const;
    // Only the first call counts: entries failing a non-empty filter are dropped for good.
    void apply_file_filter(const file_pattern_filter& filter);

    const std::vector<zip_entry>& entries() const { return entries_; }

private:
    ~zip_catalogue() override = default;

    void build_from_archive();
    void build_from_index(const char* data, size_t length);
    // Copies the name into the arena.
    void add_entry(zip_entry entry);
    void sort_entries();
    void build_directory_index();
    // Under the mutex: seeks and inflates one entry into out.
    bool inflate(const zip_entry& entry, char* out);

    std::mutex mutex_;
    zip_compare_function compare_ = nullptr;
    zip_archive archive_;
    bool open_attempted_ = false;
    memory_arena arena_{4096, 4096};
    const char* archive_path_ = "";
    bool filter_set_ = false;
    file_pattern_filter filter_;
    std::vector<zip_entry> entries_;
    // The first entry of every run of entries in one directory.
    std::vector<uint32_t> directory_index_;
};
