/*
 * Keeps a package's entries sorted by directory and then by file name, so a path is found by two
 * binary searches: one for the directory's run, one for the name inside it. Construction collects
 * the entries from the archive or the cached bytes, sorts them and then cuts the runs, and each
 * step needs the one before. Lookups take no lock, only inflating does, so the entries must not
 * change while other threads read.
 */
#include "ui/resources/volumes/zip_catalogue.h"

#include "core/base/log.h"
#include "core/codec/byte_stream.h"
#include "core/fs/path.h"
#include "core/text/inline_buffer.h"

#include <algorithm>

namespace {

// Only a hint for the vector: a damaged end record may claim any number of members.
constexpr uint64_t largest_reservation = 1u << 16;
// Name length, CRC-32, size, time, position and file number of one cached entry.
constexpr size_t smallest_cached_entry = 4 + 4 + 8 + 8 + 4 + 4;

} // namespace

zip_catalogue::zip_catalogue() = default;

zip_catalogue::zip_catalogue(substring archive_path, zip_compare_function compare, const char* cached_index,
                             size_t cached_length)
    : compare_(compare) {
    // Copied before building because the archive may be opened long after the constructor's
    // argument is gone.
    archive_path_ = arena_.copy_c_str(archive_path);
    if (cached_index)
        build_from_index(cached_index, cached_length);
    else
        build_from_archive();
    sort_entries();
    build_directory_index();
}

void zip_catalogue::add_entry(zip_entry entry) {
    // The incoming name points into a buffer that is reused for the next entry, so it must be
    // copied before the entry is stored.
    entry.name = arena_.copy(entry.name);
    entries_.push_back(entry);
}

void zip_catalogue::build_from_archive() {
    // Set even if the open fails, so that a later read does not try it again.
    open_attempted_ = true;
    if (!archive_.open(archive_path_))
        return;
    entries_.reserve(std::min(archive_.member_count(), largest_reservation));
    archive_.for_each_member([&](const zip_entry& member) { add_entry(member); });
}

void zip_catalogue::build_from_index(const char* data, size_t length) {
    binary_input_stream in(data, data + length);
    uint32_t count = 0;
    if (length >= 4)
        in.read_u32(count);
    // The count is not believed beyond what the bytes could hold: with 320 bytes left and 32 as
    // the smallest entry, at most 11 places are reserved, whatever the count says.
    entries_.reserve(std::min<size_t>(count, in.remaining() / smallest_cached_entry + 1));
    std::string name;
    // Fields past the end read as zeros; entries that would start there are not made up.
    for (uint32_t i = 0; i < count && in.remaining() > 0; ++i) {
        zip_entry entry;
        in.read_string(name);
        in.read_u32(entry.crc);
        in.read_u64(entry.size);
        in.read_u64(entry.modification_time);
        in.read_u32(entry.position);
        in.read_u32(entry.file_number);
        // The same length limit as in the walk over the archive. All fields have been read by now,
        // so the stream stands at the next entry.
        if (name.size() >= zip_archive::name_buffer_size)
            continue;
        entry.name = name;
        // Not part of the cached bytes, so it is worked out again from the name.
        entry.directory_length = zip_directory_length(entry.name);
        add_entry(entry);
    }
}

void zip_catalogue::sort_entries() {
    // Sorting by whole path would put "a/m/x" between "a/b" and "a/z" and split directory "a". The
    // sort is stable, so names that compare equal keep the order in which they were collected.
    std::stable_sort(entries_.begin(), entries_.end(), [this](const zip_entry& a, const zip_entry& b) {
        if (const int32_t order = compare_(a.directory(), b.directory()); order != 0)
            return order < 0;
        return compare_(a.file_name(), b.file_name()) < 0;
    });
}

void zip_catalogue::build_directory_index() {
    directory_index_.clear();
    // Entries in directories "", "a", "a", "b" give the runs 0, 1, 3; a run ends where the next
    // begins, the last one at the end of the entries.
    for (uint32_t i = 0; i < entries_.size(); ++i) {
        // Runs are cut where the order says the directory changes, so that a directory spelled in
        // two cases is one run and every lookup of it searches all of its names.
        if (directory_index_.empty() ||
            compare_(entries_[directory_index_.back()].directory(), entries_[i].directory()) != 0)
            directory_index_.push_back(i);
    }
}

void zip_catalogue::apply_file_filter(const file_pattern_filter& filter) {
    if (filter_set_)
        return;
    // Set before the test for an empty filter, so an empty first filter also shuts out later ones.
    filter_set_ = true;
    filter_ = filter;
    if (filter_.include.empty() && filter_.exclude.empty())
        return;
    // Erasing keeps the sort order but shifts positions, so only the runs are rebuilt. Entry
    // pointers handed out earlier do not survive this, so filter before any lookup.
    std::erase_if(entries_,
                  [&](const zip_entry& entry) { return !file_pattern_filter_matches(filter_, entry.name); });
    build_directory_index();
}

const zip_entry* zip_catalogue::find_entry(substring path) const {
    if (entries_.empty() || (filter_set_ && !file_pattern_filter_matches(filter_, path)))
        return nullptr;
    const path_parts parts = split_path(path);
    const auto run = std::lower_bound(directory_index_.begin(), directory_index_.end(), parts.directory,
                                      [this](uint32_t first, substring directory) {
                                          return compare_(entries_[first].directory(), directory) < 0;
                                      });
    if (run == directory_index_.end())
        return nullptr;
    const auto run_begin = entries_.begin() + *run;
    const auto run_end = run + 1 == directory_index_.end() ? entries_.end() : entries_.begin() + run[1];
    // The search stops at the first name that is not smaller, so of several equal names the one
    // collected first is found.
    const auto found =
        std::lower_bound(run_begin, run_end, parts.file_name, [this](const zip_entry& entry, substring name) {
            return compare_(entry.file_name(), name) < 0;
        });
    // Both searches only give the nearest candidate; comparing the full name rules out a different
    // directory as well as a different file.
    if (found == run_end || compare_(found->name, path) != 0)
        return nullptr;
    return &*found;
}

bool zip_catalogue::inflate(const zip_entry& entry, char* out) {
    // The archive has a single current member, so seeking and inflating must happen as one step;
    // the lock also covers the delayed open.
    std::lock_guard<std::mutex> locked(mutex_);
    if (!open_attempted_) {
        open_attempted_ = true;
        archive_.open(archive_path_);
    }
    // After a failed open this returns an error, which is logged like a damaged member.
    const result<void> read = archive_.read_member(entry.position, entry.file_number, out, entry.size);
    if (!read.ok())
        log_stream() << "Unable to read " << entry.name << " from " << archive_path_ << ": "
                     << read.error().message;
    return read.ok();
}

bool zip_catalogue::read_entry(substring path, inline_buffer& out, uint64_t limit) {
    const zip_entry* entry = find_entry(path);
    // The recorded size is tested before any memory is taken for it.
    if (!entry || entry->size > limit)
        return false;
    const size_t start = out.size();
    out.resize(start + entry->size);
    if (inflate(*entry, out.data() + start))
        return true;
    // Drops the partly filled bytes, leaving what the caller already had in the buffer.
    out.resize(start);
    return false;
}

bool zip_catalogue::read_entry(substring path, uint64_t limit, std::unique_ptr<char[]>& data,
                               uint64_t& size) {
    const zip_entry* entry = find_entry(path);
    if (!entry || entry->size > limit)
        return false;
    // Left uninitialised, since inflate either fills every byte or fails and the array is dropped.
    // The outputs are set only on success.
    auto bytes = std::make_unique_for_overwrite<char[]>(entry->size);
    if (!inflate(*entry, bytes.get()))
        return false;
    data = std::move(bytes);
    size = entry->size;
    return true;
}

void zip_catalogue::list_files(const file_pattern& pattern, std::vector<const zip_entry*>& out) const {
    // Without a literal start there is nothing to search for, so every entry is tested.
    const substring prefix = file_pattern_literal_prefix(pattern);
    if (prefix.empty()) {
        for (const zip_entry& entry : entries_) {
            if (pattern.matches(entry.file_name()))
                out.push_back(&entry);
        }
        return;
    }
    for (size_t run = 0; run < directory_index_.size(); ++run) {
        const auto run_begin = entries_.begin() + directory_index_[run];
        const auto run_end = run + 1 == directory_index_.size()
                                 ? entries_.end()
                                 : entries_.begin() + directory_index_[run + 1];
        // Skips the names in this directory that sort before the prefix. From there to the end of
        // the run the pattern itself decides, so the prefix only saves work.
        auto at =
            std::lower_bound(run_begin, run_end, prefix, [this](const zip_entry& entry, substring name) {
                return compare_(entry.file_name(), name) < 0;
            });
        for (; at != run_end; ++at) {
            if (pattern.matches(at->file_name()))
                out.push_back(&*at);
        }
    }
}

// Field order and widths must stay in step with build_from_index, or cached copies will be
// misread.
void zip_catalogue::write_index(binary_output_stream& out) const {
    out.write_u32(static_cast<uint32_t>(entries_.size()));
    for (const zip_entry& entry : entries_) {
        out.write_bytes(entry.name);
        out.write_u32(entry.crc);
        out.write_u64(entry.size);
        out.write_u64(entry.modification_time);
        out.write_u32(entry.position);
        out.write_u32(entry.file_number);
    }
}
