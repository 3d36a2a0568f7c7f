// The engine's only way to the disk: directory listings, stats and whole-file reads, with the
// size limits that keep huge files from being loaded by accident.
#pragma once

#include "core/base/result.h"
#include "core/text/substring.h"

#include <cstdint>
#include <memory>
#include <vector>

class memory_arena;

namespace ostrel {

// Flags of dir_entry.
enum : uint32_t {
    entry_directory = 1,
    entry_symlink = 2,
    entry_executable = 4, // a plain file whose owner may execute it
    entry_special = 8,    // a FIFO, socket or device node (only list_directory says so)
};

// One entry of a listing. Times are nanoseconds since 1970; ctime is the inode change time.
struct dir_entry {
    uint64_t size = 0;
    int64_t mtime = 0;
    int64_t ctime = 0;
    uint64_t inode = 0;
    uint64_t device = 0;
    // In the caller's arena, followed by one byte: NUL, or '/' for a directory listed by
    // list_directory.
    const char* name = nullptr;
    uint32_t flags = 0;
    uint16_t name_length = 0;
};

// The same bit values as the listing flags: an executable plain file is 4, as in a listing, so
// that a stat and a listing entry of one file compare equal.
enum class file_kind : uint32_t {
    file = 0,
    directory = 1,
    symlink = 2,
    directory_symlink = 3,
    executable = 4
};

struct file_stat {
    uint64_t size = 0;
    int64_t mtime = 0;
    int64_t ctime = 0;
    uint64_t inode = 0;
    uint64_t device = 0;
    file_kind kind = file_kind::file;
};

// What a listing said of an entry, as the stat of that file would say it.
inline file_stat stat_of(const dir_entry& entry) {
    file_stat stat;
    stat.size = entry.size;
    stat.mtime = entry.mtime;
    stat.ctime = entry.ctime;
    stat.inode = entry.inode;
    stat.device = entry.device;
    stat.kind = static_cast<file_kind>(entry.flags);
    return stat;
}

// Read-only bytes with one owner: a heap copy or a memory mapping.
class mem_region {
public:
    virtual ~mem_region() = default;
    virtual const uint8_t* data() const = 0;
    virtual uint64_t size() const = 0;
    // A mapping hands its pages back to the file, which gives them again when next touched (from
    // the page cache, mostly): a long walk through a large pack then keeps only the part it is
    // in. A heap copy has nowhere else to get its bytes from and keeps them.
    virtual void drop_resident_pages() const {}
    // The same for the pages of bytes [begin, end) only.
    virtual void drop_resident_pages(uint64_t begin, uint64_t end) const {
        (void)begin;
        (void)end;
    }
    substring bytes() const {
        const char* first = reinterpret_cast<const char*>(data());
        return substring(first, first + size());
    }
};

using mem_region_ptr = std::unique_ptr<mem_region>;

enum class size_limit : uint32_t {
    none = 0,
    large_object = 1,   // 32 GiB
    object = 2,         // 1 GiB
    diff = 3,           // 1023 MiB
    automatic_diff = 4, // 16 MiB (and 1023 MiB)
};

// The messages of size-limit failures; the user interface recognises them by their text.
inline constexpr const char* object_size_limit_message = "Object size limit exceeded";
inline constexpr const char* diff_size_limit_message = "Diff size limit exceeded";
inline constexpr const char* automatic_diff_size_limit_message = "Automatic diff size limit exceeded";

// The messages of reads the memory was too short for (neither a mapping nor a copy of the file
// could be had): io errors that callers recognise by their text and never take for missing or
// damaged data.
inline constexpr const char* map_out_of_memory_message = "Unable to map file: Cannot allocate memory";
inline constexpr const char* copy_out_of_memory_message = "Memory allocation failed: Cannot allocate memory";
bool is_out_of_memory(const error& failure);

// The message for a file of `size` bytes under `limit`, or null when it is allowed.
const char* size_limit_failure(size_limit limit, uint64_t size);

enum class read_mode : uint32_t {
    mappable = 0,   // large files may come back as a mapping
    sequential = 1, // read into memory; limits below `object` become `object`
    // Mapped whatever its size (an empty file is read): pack and pack index files, of which a
    // lookup touches a few pages, where reading a small pack whole copies every byte of it.
    mapped = 2,
};

class file_system {
public:
    virtual ~file_system() = default;

    // Lists root/sub (root alone when sub is empty): plain files go to `files` with their path
    // relative to root, directories to `directories` as full paths (arena copies with a NUL).
    // A directory that cannot be opened lists nothing. Plain files in a folder of loose objects
    // ("objects/" and two hexadecimal digits) may come without times and size.
    virtual void list_files(substring root, substring sub, std::vector<dir_entry>& files,
                            std::vector<substring>& directories, memory_arena& arena) = 0;
    // The same directory with bare names and kind flags, every kind of entry included.
    virtual void list_directory(const substring& root, const substring& sub, bool precompose_unicode,
                                std::vector<dir_entry>& entries, memory_arena& arena) = 0;
    // True when the path exists and is a directory (a link to one counts).
    virtual bool is_directory(substring path) = 0;
    // Describes the path itself, not a link's target; false when it cannot be queried.
    virtual bool stat(const char* path, uint64_t length, file_stat& out) = 0;
    // The whole file, or one error with the function name read_file.
    virtual result<mem_region_ptr> read_file(substring path, bool follow_symlinks, read_mode mode,
                                             size_limit limit) = 0;
    // True when list_directory and stat may run on several threads at once.
    virtual bool lists_concurrently() const { return false; }
};

} // namespace ostrel
