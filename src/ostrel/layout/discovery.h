// Finding the repository that holds a path and deciding how it is laid out.
#pragma once

#include "core/base/result.h"
#include "core/text/substring.h"

#include <string>

namespace ostrel {

class file_system;

struct repository_location {
    std::string git_dir;   // without a trailing '/'
    std::string work_tree; // without a trailing '/'
    bool work_tree_from_config = false;
};

// The directory that holds the repository containing path (walking up from it), or empty.
// With allow_environment and GIT_DIR set and not empty, GIT_DIR itself.
std::string find_repository(substring path, bool allow_environment);

// Whether the directory has the layout of a git directory: config and HEAD files, refs and
// objects directories.
bool is_git_dir(substring directory);

// Whether git_dir/config (with its includes) sets core.worktree; the work tree it names,
// resolved against git_dir, goes to *work_tree when given.
bool read_core_worktree(file_system& fs, substring git_dir, std::string* work_tree);

// The layout of the repository rooted at path: a ".git" directory, a ".git" file pointing
// elsewhere, or a git directory whose config names its work tree.
optional<repository_location> open_repository(std::string path);

// The common directory of a git directory: what its "commondir" file names, resolved against
// it, or the git directory itself.
std::string read_common_dir(file_system& fs, substring git_dir);

// Refuses repositories whose objects are not named by SHA-1 (extensions.objectFormat), which
// the engine cannot read; common_dir is where the repository's config lives.
result<void> check_object_format(file_system& fs, substring common_dir);

} // namespace ostrel
