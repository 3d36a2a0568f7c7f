// Whether git would trust a repository enough to run commands its configuration names: the
// repository belongs to the user running us, or the machine or user configuration lists it under
// "safe.directory".
#pragma once

#include "ostrel/config/config.h"

#include <string>
#include <vector>

// work_tree may be empty (a bare repository). config_files: the system and user configuration
// files; the repository's own file is never consulted, as git does not.
bool repository_is_trusted(const std::string& git_dir, const std::string& work_tree,
                           const std::vector<ostrel::config_file>& config_files);
