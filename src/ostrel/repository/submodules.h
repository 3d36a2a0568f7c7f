// The work tree's submodules: discovered from ".gitmodules" with their HEADs, then each opened as
// a repository of its own, reloaded and summarised.
#pragma once

#include "core/memory/atom_table.h"
#include "ostrel/io/file_system.h"
#include "ostrel/layout/repository_files.h"
#include "ostrel/repository/repository_records.h"

#include <vector>

namespace ostrel {

class repository;

// Rebuilds `submodules` from the work tree's ".gitmodules", each with its HEAD, sorted by path
// (folded when ignore_case); `submodule_files` receives every file read to resolve the HEADs.
void discover_submodules(file_system& fs, const repository_paths& paths, bool ignore_case,
                         atom_table& ref_names, std::vector<submodule_state>& submodules,
                         std::vector<tracked_file>& submodule_files);

// By path, bytewise; with ignore_case, ASCII letters compare folded.
void sort_submodules_by_path(std::vector<submodule_state>& submodules, bool ignore_case);

// Reloads every initialised submodule, fills its counts and head text, and publishes
// submodule_directories.
void run_submodule_pass(repository& repo);

} // namespace ostrel
