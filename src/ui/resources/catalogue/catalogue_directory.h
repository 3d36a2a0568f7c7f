// The nodes of a catalogue's mirror: one directory with its sorted subdirectories and files, its
// names held in an arena of its own.
#pragma once

#include "core/memory/memory_arena.h"
#include "core/text/substring.h"

#include <cstdint>
#include <memory>
#include <vector>

class catalogue_directory;

struct catalogue_file {
    substring name;
    catalogue_directory* directory = nullptr;
    // file_flag_hidden
    uint32_t flags = 0;
    int64_t size = 0;
    int64_t last_write_time = 0;
};

class catalogue_directory {
public:
    // The path is copied into the directory's arena.
    explicit catalogue_directory(substring path);
    // Frees the subdirectories depth first, in order, then the arena.
    ~catalogue_directory();
    catalogue_directory(const catalogue_directory&) = delete;
    catalogue_directory& operator=(const catalogue_directory&) = delete;

    // The last component of the path.
    substring name() const;
    void set_path(substring path);
    // A new entry in the arena; removed entries stay valid until the directory is freed.
    catalogue_file* make_file(substring name);

    memory_arena arena{1024, 4096};
    substring path;
    catalogue_directory* parent = nullptr;
    // From the parent's listing: file_flag_directory, file_flag_link, file_flag_hidden.
    uint32_t flags = 0;
    // Inode and device, or a fingerprint of the contents; zero when unknown.
    uint64_t identity[2] = {0, 0};
    int64_t creation_time = 0;
    // Both sorted by the catalogue's name order.
    std::vector<std::unique_ptr<catalogue_directory>> subdirectories;
    std::vector<catalogue_file*> files;
    bool uses_fingerprint = false;
    // Depth of the ancestor this directory repeats; 0 for none.
    uint32_t seen_before = 0;
    // A link to a directory inside the catalogue's root: mirrored empty. alias is the target
    // relative to the root (empty for the root itself).
    bool is_alias = false;
    substring alias;
    // Its first listing has been applied.
    bool scanned = false;
};
