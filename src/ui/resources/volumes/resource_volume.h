// One mounted source of resource files. Paths given to a volume are volume paths: the resource
// path without the mount prefix. Main thread only.
#pragma once

#include "core/fs/file.h"
#include "core/fs/file_pattern.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class inline_buffer;
class memory_arena;
class read_file_callback;

// Resource path to position in a listing, so that each path is listed once across volumes.
using resource_index_map = std::unordered_map<std::string_view, size_t>;

// The most a JSON resource (a theme, a settings or value file) may take once read: a package of a
// few kilobytes can hold a member that inflates to a gigabyte, and every byte would be parsed.
inline constexpr uint64_t json_resource_limit = uint64_t{64} << 20;

class resource_volume : public ref_counted {
public:
    virtual void set_folder_filter(const file_pattern_filter& filter) = 0;
    // The whole file when it is known and at most limit bytes; otherwise why not.
    virtual read_failure read_file(substring path, inline_buffer& out, uint64_t limit) = 0;
    // Both phases run with no bytes, and the callback's failure set, when the file is unknown or
    // unreadable.
    // Reports to a read_file_callback, the file system's listener interface: its phases belong
    // together.
    virtual void read_file_async(substring path, std::unique_ptr<read_file_callback> callback,
                                 uint64_t limit) = 0;
    virtual bool exists(substring path) = 0;
    // The info is cleared first; flags, size and modification time of a known file.
    virtual bool stat(substring path, file_info& out) = 0;
    // Flags as for the core write_file.
    virtual bool write_file(substring path, const void* data, uint64_t size, uint32_t flags) = 0;
    virtual bool create_directory(substring path, bool recursive) = 0;
    virtual bool real_path(substring path, inline_buffer& out) = 0;
    virtual void rescan() = 0;
    // Appends the files whose names match, as resource paths (prefix, '/', volume path) copied into
    // the arena; a path already in the map has its record replaced in place.
    virtual void list_files(const file_pattern& pattern, substring prefix, resource_index_map& index,
                            std::vector<file_info>& out, memory_arena& arena) = 0;

protected:
    ~resource_volume() override = default;
};

// Path patterns (those with '/') anchored under a folder: root + "/" + pattern.
file_pattern_filter anchor_path_patterns(const file_pattern_filter& filter, const std::string& root);

// Enters one listed file into a listing under the rule of list_files.
void add_listed_file(substring resource_path, const file_info& info, resource_index_map& index,
                     std::vector<file_info>& out);
