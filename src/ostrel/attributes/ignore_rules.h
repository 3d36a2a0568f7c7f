// The gitignore rules of a working-tree scan: the user's global file, info/exclude and the
// ".gitignore" files of the directories walked through, as one list of compiled patterns.
#pragma once

#include "core/text/substring.h"
#include "ostrel/patterns/path_pattern.h"

#include <vector>

namespace ostrel {

class config;
class file_system;

// Appends the global file's patterns (core.excludesFile, else the XDG "ignore" file), then
// those of git_dir/info/exclude. The last matching pattern of the list decides.
void load_global_ignore_rules(file_system& fs, substring git_dir, substring work_tree, bool ignore_case,
                              const config& settings, std::vector<path_pattern>& rules);

// Appends the patterns of one file; base is the file's directory relative to the work tree,
// without a trailing '/'. A file that cannot be read adds nothing.
void load_ignore_file(file_system& fs, substring path, substring base, bool ignore_case,
                      std::vector<path_pattern>& rules);

} // namespace ostrel
