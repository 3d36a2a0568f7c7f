// Reader of git's index (the staging area), versions 2 to 4: every entry into a hash table of
// exact names (and, when asked, one of ASCII case-folded names) and the conflicted paths into
// unmerged records.
#pragma once

#include "core/base/result.h"
#include "core/memory/memory_arena.h"
#include "core/text/substring.h"
#include "ostrel/index/cached_trees.h"
#include "ostrel/io/file_system.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <string>
#include <vector>

class inline_buffer;

namespace ostrel {

// The whole index file; `begin`/`end` view the region it owns, which may be a mapping of the
// file: read it only under the bus-error guard (run_mapped_read).
struct index_file {
    mem_region_ptr region;
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
};

// Flag bits of index_entry::flags and ::extended_flags.
enum : uint16_t {
    index_flag_assume_valid = 0x8000,
    index_flag_extended = 0x4000,
    index_flag_stage_mask = 0x3000,
    index_flag_name_mask = 0x0FFF,
    index_extended_skip_worktree = 0x4000,
    index_extended_intent_to_add = 0x2000,
};

// One entry in the table's arena, its name right behind the record (not NUL-terminated).
struct index_entry {
    uint32_t ctime_sec, ctime_nsec, mtime_sec, mtime_nsec, dev, ino, mode, uid, gid, size;
    object_id id;
    uint16_t flags;
    uint16_t extended_flags;
    uint32_t name_length;

    const char* name() const { return reinterpret_cast<const char*>(this + 1); }
    substring name_view() const { return substring(name(), name_length); }
    uint32_t stage() const { return (flags >> 12) & 3; }
};
static_assert(sizeof(index_entry) == 68);

// Open addressing over entry pointers: FNV-1a home slot, probe offsets 1, 3, 6, 10 ...
struct index_path_table {
    std::vector<const index_entry*> slots; // null = empty; size is the capacity
    uint32_t count = 0;

    uint32_t capacity() const { return static_cast<uint32_t>(slots.size()); }
};

struct index_table {
    index_path_table by_name;
    index_path_table by_folded_name; // keyed by the name with ASCII case folded; see folded_names
    bool folded_names = false;       // by_folded_name was filled with the entries
    memory_arena arena{4096, 4096};
    cached_tree_table cached_trees;

    // The first entry of that exact name (any stage), or null.
    const index_entry* find(substring name) const;
    // The same, comparing without regard to ASCII case (null when folded_names is not set).
    const index_entry* find_folded(substring name) const;
    // Frees the slot arrays and the arena's blocks.
    void clear();
};

struct unmerged_side {
    object_id id;
    uint32_t mode = 0;
};

// One conflicted path. The last four fields are filled by the working-tree scan.
struct unmerged_file {
    std::string path;
    unmerged_side base;   // stage 1
    unmerged_side theirs; // stage 3
    unmerged_side ours;   // stage 2
    uint64_t stat_hash = 0;
    uint32_t encoding = 0;
    uint8_t newline_normalisation = 0;
    uint8_t eol_style = 0;
};

// The slot hash of an index name: FNV-1a over the bytes widened as signed chars, each ORed with
// 0x20 for the case-folded table. Lookups must probe exactly as the tables were filled.
uint32_t index_name_hash(substring name, bool folded);
// The hash of a name that continues one whose hash is `hash_so_far`: index_name_hash of "a/b" is
// index_name_hash_continued(index_name_hash("a/"), "b").
uint32_t index_name_hash_continued(uint32_t hash_so_far, substring rest, bool folded);

// Opens git_dir/index (mapped when large) and checks its header ("DIRC", version 2 to 4) and,
// with `check_sum`, its trailing SHA-1 (unless the writer left it zero, as index.skipHash does).
// A file cut while it is read fails with "Read Failed", here or in the loaders below.
result<index_file> open_index(file_system& fs, substring git_dir, bool check_sum = true);

// Fills the table (and, when given, the conflicted paths) from the file; the folded table only
// `with_folded_names`. Fewer readable entries than the header declares (truncated when the file
// ends inside one, else malformed), a split index (its entries partly in a shared file) or a
// sparse one (whole directories folded into one entry) are reported, and the table and list are
// left empty.
result<void> load_index_entries(const index_file& file, std::vector<unmerged_file>* unmerged,
                                index_table& table, bool with_folded_names = true);

// Decodes one entry's name into `name` and returns the start of the next entry, or null when
// the entry is malformed or does not fit in `remaining` bytes (then *cut_short, when given, says
// which). Version 4 names are rebuilt in previous_name, which `name` then views until the next
// call.
const uint8_t* next_index_entry(const uint8_t* entry, uint64_t remaining, uint32_t version,
                                inline_buffer& previous_name, substring& name, bool* cut_short = nullptr);

// The first two big-endian words of the file.
void read_index_header(const uint8_t* bytes, uint32_t& signature, uint32_t& version);

// "U U", "D U", "U D", "D D", "A A", "A U" or "U A": ours, a space, theirs.
std::string unmerged_status(const unmerged_file& file);

} // namespace ostrel
