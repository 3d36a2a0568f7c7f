// Synchronous file operations: streams, whole-file reads under a size limit, plain and atomic
// writes, renames, directories and their listings, stats and symbolic links.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class inline_buffer;
class memory_arena;

inline constexpr uint32_t file_flag_directory = 1;
// A symbolic link to a directory (it carries file_flag_directory too).
inline constexpr uint32_t file_flag_link = 2;
// A name that begins with '.'.
inline constexpr uint32_t file_flag_hidden = 4;

// Times are file times: 100-nanosecond units since 1601-01-01 UTC.
struct file_info {
    // stat_path: the caller's path text; listings: a copy in the caller's arena.
    substring path;
    int64_t size = -1;
    int64_t last_write_time = -1;
    // -1 where the file system keeps no birth time.
    int64_t creation_time = -1;
    // The inode and device numbers; 0 when not asked for.
    uint64_t file_index = 0;
    uint64_t volume_serial = 0;
    uint32_t flags = 0;
};

// Mode letters: r (read, must exist), w (write, created or truncated), a (append, created),
// + (read and write), b (binary, no effect here), x (must not exist yet). Any other letter gives
// null without touching the file system. The stream closes when the holder goes; a writer that must
// know whether the close succeeded releases it and calls fclose itself.
struct file_stream_closer {
    void operator()(FILE* stream) const;
};
using file_stream = std::unique_ptr<FILE, file_stream_closer>;
file_stream open_file(const char* path, const char* mode);
// Seeks to the end and back to the start; -1 when the size is unknown or 2 GiB or more.
int64_t stream_size(FILE* stream);

// Why a whole-file read gave no bytes.
enum class read_failure : uint8_t {
    none,
    // Nothing of that name, or a folder on the way is missing.
    not_found,
    // A folder, a FIFO, a device or a socket stands in the file's place.
    not_a_regular_file,
    // Larger than the limit, or of 2 GiB or more.
    too_large,
    // There, but it could not be opened or read whole.
    failed,
};

// Whole-file reads fail rather than truncate: a file larger than limit (or of 2 GiB or more), a
// file that cannot be opened, anything but a regular file (a FIFO is refused without waiting for
// a writer) and a short read all give false.
bool read_file_into_array(const char* path, uint64_t limit, std::unique_ptr<char[]>& data, uint64_t& size);
// The buffer is untouched when the file cannot be opened or is too large; emptied on a short read.
bool read_file_into_buffer(const char* path, inline_buffer& buffer, uint64_t limit);
// The same reads, saying why they gave nothing: the file is opened once, without blocking, and
// what it is comes from that open descriptor.
read_failure try_read_file_into_array(const char* path, uint64_t limit, std::unique_ptr<char[]>& data,
                                      uint64_t& size);
read_failure try_read_file_into_buffer(const char* path, inline_buffer& buffer, uint64_t limit);
// The string is untouched on failure.
bool read_file_to_string(const char* path, std::string& text, uint64_t limit);

inline constexpr uint32_t write_file_flush = 1;
// Writes a temporary file ".<pid in hex><attempt>.tmp" beside the target and renames it over
// the target, so the target is either the old file or the complete new one.
inline constexpr uint32_t write_file_atomic = 2;
// Every byte must reach the file (or, atomically, the renamed temporary); a short write, a failed
// flush or a failed close is a failure.
bool write_file(const char* path, const void* data, uint64_t size, uint32_t flags);
// The same, giving a file that did not exist yet (and the atomic temporary) the permission bits
// new_file_mode before any byte is written.
bool write_file(const char* path, const void* data, uint64_t size, uint32_t flags, uint32_t new_file_mode);
// Replaces an existing target.
bool rename_file(const char* from, const char* to);
bool delete_file(const char* path);

// False when it fails, also when the directory exists already.
bool create_directory(const char* path);
// Creates every missing directory of an absolute path, shortest first; the result is that of the
// whole path, so false when it existed already. False for a relative path.
bool create_directories(const std::string& path);
// The directory must be empty.
bool remove_directory(const char* path);
// Deletes everything below the directory. Symbolic links inside it are removed as links: nothing
// outside the tree is ever deleted. Failures are ignored.
void delete_directory_contents(const std::string& path);
// delete_directory_contents, then the directory itself. When the path is itself a symbolic link,
// only the link is removed.
bool delete_directory_tree(const std::string& path);
// Without a trailing '/' (except for the root); empty when it cannot be read.
std::string current_directory();

// Appends the entries of one directory, unsorted, with bare names copied into arena. Directories
// get their inode and device numbers unless set_ignore_inodes(true) was called.
void list_directory(substring directory, std::vector<file_info>& entries, memory_arena& arena);
// Decides whether the walk descends into a directory entry.
using scan_filter = bool (*)(const file_info& entry, void* user_data);
// Walks the tree below root depth first and appends the entries whose names match pattern
// (wildcard_match, an empty pattern matching all) with full paths copied into arena, sorted by path
// without regard to ASCII case. Only the filter prunes the walk; without one every directory
// (linked ones too) is entered.
void scan_directory_tree(substring root, substring pattern, bool recursive, scan_filter filter,
                         void* user_data, std::vector<file_info>& entries, memory_arena& arena);
// The filter that keeps a walk out of linked directories.
bool is_not_link(const file_info& entry, void* user_data = nullptr);
// Whether directory listings skip the per-directory inode query (the "ignore_inodes" setting,
// injected by whoever owns the settings).
void set_ignore_inodes(bool ignore);
bool ignore_inodes();

// Follow symbolic links.
bool is_file(const char* path);
bool is_directory(const char* path);
// -1 when the path is no readable file.
int64_t file_size(const char* path);
bool stat_path(const char* path, file_info& out);
// stat_path, plus the link flag for a directory reached through a symbolic link.
bool stat_symlink_path(const char* path, file_info& out);

// True whenever the path exists, link or not; for a symbolic link adds file_flag_link to *flags
// and stores the link's text in *target (either may be null).
bool read_reparse_point(const char* path, uint32_t* flags, std::string* target);
// A Windows link target (UTF-16, "\??\" prefix dropped) in the internal form.
void reparse_target_to_path(const char16_t* text, size_t length, std::string& out);
// One level of link: a relative target is resolved against the link's folder; a path that is no
// link comes back as it is. Always true.
bool resolve_real_path(const std::string& path, std::string& out);
// Every link on the way resolved, "." and ".." too: where the path really is, so that two names
// of one folder compare equal. A path that cannot be resolved (missing) comes back as it is.
std::string canonical_path(const std::string& path);

// The running program's file.
bool module_file_name(std::string& out);
