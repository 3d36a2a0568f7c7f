// One open repository: where it lives, the shared stores that reading it needs, and everything
// the last reload learned, with the file stamps that let the next reload re-read only what
// changed. The repository never writes to the repository on disk.
#pragma once

#include "core/base/error.h"
#include "core/base/result.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "ostrel/config/config.h"
#include "ostrel/io/file_system.h"
#include "ostrel/repository/repository_records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

struct repository_snapshot;

// What a reload re-reads. A set of these flags; a plain integer does not convert to it.
enum class reload_mask : uint32_t {
    none = 0,
    git_dir = 1,           // list the git (and common) directory, re-read what changed
    working_tree = 2,      // attribute store, working-tree scan, ".gitmodules"
    config = 4,            // the configuration even when its file did not change
    skip_working_tree = 8, // no index, scan, submodules or staged changes this time
    submodules = 16,       // every submodule, even when nothing else asks for it
    ignored = 32,          // the scan also lists ignored directories and files
};

constexpr reload_mask operator|(reload_mask a, reload_mask b) {
    return static_cast<reload_mask>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr reload_mask operator&(reload_mask a, reload_mask b) {
    return static_cast<reload_mask>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
// Whether `mask` holds every flag of `flags`.
constexpr bool has(reload_mask mask, reload_mask flags) {
    return (mask & flags) == flags;
}

// How deep submodules of submodules are followed; a cycle of submodules ends here.
constexpr uint32_t maximum_submodule_depth = 8;

class repository {
public:
    repository(file_system* fs, substring git_dir, substring work_tree, bool work_tree_from_config,
               std::vector<config_file>&& config_files, bool has_work_tree);
    ~repository();
    repository(const repository&) = delete;
    repository& operator=(const repository&) = delete;

    // Brings the loaded state up to date as the mask asks. `handed_in`, when not null and not
    // empty, is used instead of loading a configuration, and the caller's reference is released.
    // `out` receives a failure worth showing (a configuration file that cannot be parsed); the
    // reload still completes with what it could read, using an empty configuration.
    void reload(optional<error>& out, reload_mask mask, SP<ostrel::config>* handed_in);

    // Fills `out` from the loaded state: stores and directory lists shared, the rest copied.
    repository_snapshot& snapshot(repository_snapshot& out) const;

    // The loaded state, one record per concern; each reload pass is handed the records it reads
    // and writes (see reload_passes.h), and the snapshot copies or shares them whole.
    file_system* fs;
    repository_paths paths;
    repository_configuration configuration;
    repository_stores stores;
    ref_lists refs;
    operation_state operation;
    index_table index; // the index's entries by name, and by case-folded name
    working_tree_state working_tree;
    directory_lists directories;
    name_tables names;
    reload_cache cache;
    file_stamps stamps;
    submodule_nesting nesting;
};

// Drops the repository's reference to its filter drivers.
void release_filter_drivers(SP<filter_driver_table>& drivers);

// Each directory's path relative to root (the part after root and its '/'), interned in
// `names`, in path order.
void intern_directory_list(substring root, const std::vector<substring>& directories, atom_table& names,
                           std::vector<const atom*>& out);

// The calendar time in whole seconds, times 10^9, comparable with file_stat times.
int64_t now_nanoseconds();

} // namespace ostrel
