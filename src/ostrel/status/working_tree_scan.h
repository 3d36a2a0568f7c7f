// The status question: which paths of the work tree differ from the index, which are untracked,
// which submodules moved and which directories exist. One walk of the work tree, then one pass
// over the index.
#pragma once

#include "core/text/substring.h"
#include "ostrel/content/content_identity.h"
#include "ostrel/status/working_changes.h"

#include <cstdint>
#include <string>
#include <vector>

class atom_table;
struct atom;

namespace ostrel {

class attribute_store;
class config;
class file_system;
class filter_driver_table;
class object_cache;
class object_store;
struct index_path_table;
struct submodule_state;
struct unmerged_file;

// The repository's core settings as the scan needs them, and the index file's mtime.
struct working_tree_scan_flags {
    bool ignore_case = false;        // core.ignorecase: the case-folding instance, by_folded_name
    bool file_mode_ignored = false;  // core.filemode is set and false
    bool symlinks_disabled = false;  // core.symlinks is set and false
    bool precompose_unicode = false; // core.precomposeunicode
    // The index file's mtime (ns since 1970; 0 when unknown). An entry whose recorded mtime is
    // not older than this was written in the same tick as the index and is compared by content,
    // as git does.
    int64_t index_mtime = 0;
};

// Returns the changes sorted by path. `directories` (may be null) receives every directory
// entered, interned in directory_names, in path order. The ignored lists (each may be null) are
// filled only when given. `index` is by_folded_name when flags.ignore_case, else by_name.
// `submodules` must be sorted with sort_submodules_by_path. Failures of the file system become
// data; nothing is reported.
std::vector<working_diff_entry> scan_working_tree(
    file_system& fs, object_store& store, object_cache* lookup, substring common_dir, const std::string& work_tree,
    content_cache& cache, const config& configuration, attribute_store& attributes,
    std::vector<const atom*>* directories, atom_table& directory_names, const filter_driver_table* filter_drivers,
    const index_path_table& index, const std::vector<submodule_state>& submodules,
    std::vector<unmerged_file>& unmerged, std::vector<std::string>* ignored_directories,
    std::vector<std::string>* ignored_files, const working_tree_scan_flags& flags);

} // namespace ostrel
