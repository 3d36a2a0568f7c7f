// The status question: which paths of the work tree differ from the index, which are untracked,
// which submodules moved and which directories exist. One walk of the work tree, then one pass
// over the index.
#pragma once

#include "core/text/substring.h"
#include "ostrel/content/content_identity.h"
#include "ostrel/status/core_settings.h"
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

// What one scan reads, and the tables it adds to. Every reference must outlive the call.
struct working_tree_scan_input {
    file_system& fs;
    substring common_dir; // a view; where info/exclude is found
    const std::string& work_tree;
    const config& configuration; // core.excludesFile
    object_store& store;
    object_cache* lookup; // may be null
    // Receives each directory's ".gitattributes" as the walk meets it.
    attribute_store& attributes;
    const filter_driver_table* filter_drivers; // may be null
    // by_folded_name when settings.ignore_case, else by_name.
    const index_path_table& index;
    // Sorted with sort_submodules_by_path.
    const std::vector<submodule_state>& submodules;
    // The conflicted paths read from the index; the scan fills in their working-tree half.
    std::vector<unmerged_file>& unmerged;
    // The content identities of files hashed before, reused while their stat is the same.
    content_cache& cache;
    // Where the directory atoms of the output are interned.
    atom_table& directory_names;
    core_settings settings;
    // The index file's mtime (ns since 1970; 0 when unknown). An entry whose recorded mtime is
    // not older than this was written in the same tick as the index and is compared by content,
    // as git does.
    int64_t index_mtime = 0;
    bool list_ignored = false; // also fill the ignored lists of the output
    // How many directories the last scan entered: room for the directory list is made up front.
    size_t expected_directories = 0;
};

// What one scan found.
struct working_tree_scan_output {
    std::vector<working_diff_entry> changes; // sorted by path
    std::vector<const atom*> directories;    // every directory entered, in path order
    // Filled only when the input asks for them; sorted as paths compare.
    std::vector<std::string> ignored_directories;
    std::vector<std::string> ignored_files;
};

// The changes of the work tree against the index, the directories and the ignored paths.
// Failures of the file system become data; nothing is reported.
working_tree_scan_output scan_working_tree(const working_tree_scan_input& input);

} // namespace ostrel
