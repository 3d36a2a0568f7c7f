// The record in which the working-tree scan reports one change, and the small rules that fill
// it: the stat digest and the encodings of the two sides.
#pragma once

#include "core/text/character_encoding.h"
#include "ostrel/io/file_system.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <string>

namespace ostrel {

struct path_attributes;

// Kinds of working_diff_entry::new_kind.
enum : uint32_t {
    working_kind_file = 0,
    working_kind_directory = 1,
    working_kind_symlink = 2,
    working_kind_executable = 4,
    working_kind_submodule = 16,
};

// A zero old_id is an untracked path; otherwise `exists` tells a modification from a deletion.
struct working_diff_entry {
    std::string path; // as the listing gives it (untracked) or as the index writes it
    object_id old_id; // the index's id; zero when untracked
    character_encoding old_encoding = encoding_undefined;
    bool exists = false;
    object_id new_id; // zero, except a submodule's HEAD commit when it moved
    character_encoding new_encoding = encoding_undefined;
    int64_t mtime = 0; // ns since 1970; 0 for deletions and submodules
    uint64_t stat_hash = 0;
    uint32_t new_kind = working_kind_file;
    uint16_t old_mode = 0; // the index entry's mode; 0 when untracked
    uint8_t newline_normalisation = 0;
    uint8_t eol_style = 0;

    bool untracked() const { return object_id_is_zero(old_id); }
};

// xxHash64's final avalanche of size, mtime and the first spare word (the inode), XORed.
uint64_t stat_digest(uint64_t size, int64_t mtime, uint64_t spare);
inline uint64_t stat_digest(const file_stat& stat) {
    return stat_digest(stat.size, stat.mtime, stat.inode);
}

// The working-tree side: working-tree-encoding, else encoding, else UTF-8.
character_encoding working_side_encoding(const path_attributes& attributes);
// The index side: UTF-8 when a working-tree-encoding is set (the index holds UTF-8), else
// encoding, else UTF-8.
character_encoding index_side_encoding(const path_attributes& attributes);

} // namespace ostrel
