// What every repo_probe subcommand shares: opening the repository named on the command line
// the way the program does, loading its configuration, and printing paths as git quotes them.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "ostrel/config/config.h"
#include "ostrel/io/posix_file_system.h"

#include <string>

namespace repo_probe {

struct opened_repository {
    ostrel::posix_file_system fs;
    std::string git_dir;
    std::string common_dir;
    std::string work_tree;              // empty for a bare repository
    bool work_tree_from_config = false; // core.worktree named it
    // The directory the command was given, relative to the work tree ("" at its top).
    std::string prefix;
};

// Finds and opens the repository holding `directory`: the engine's discovery, and for a bare
// repository (which discovery does not open) the git-directory layout of the directory itself.
// On failure prints the engine's message and returns false: the caller exits with status 2.
bool open_repository(const char* directory, opened_repository& out);

// The configuration as a reload loads it: the system and user files, then the repository's.
// Null when a file is malformed.
SP<ostrel::config> load_configuration(opened_repository& repository);

// Opens a repository with a work tree and loads its configuration and core.ignorecase, for the
// subcommands that test paths. Returns 0, or the exit status after printing why not.
int open_work_tree_with_config(const char* directory, opened_repository& repository,
                               SP<ostrel::config>& settings, bool& ignore_case);

// A path as git prints it with core.quotePath on: in double quotes with C escapes when it holds
// control bytes, '"', '\\' or bytes from 0x80.
std::string quote_path(substring path);

} // namespace repo_probe
