// The work tree's submodules: discovered from ".gitmodules" with their HEADs, then each opened as
// a repository of its own, reloaded and summarised.
#pragma once

namespace ostrel {

class repository;

// Rebuilds submodules and submodule_files from the work tree's ".gitmodules".
void discover_submodules(repository& repo);

// Reloads every initialised submodule, fills its counts and head text, and publishes
// submodule_directories.
void run_submodule_pass(repository& repo);

} // namespace ostrel
