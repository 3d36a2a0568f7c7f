// Files the commit operations create or delete in the work tree themselves. Their paths come from
// commit trees, which anyone who can push a commit writes: a path must name a place inside the
// work tree, and no link on the way or at the end is followed.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <string>

// False for an empty path and for one with an empty, ".", ".." or ".git" (in any case) component.
bool is_safe_work_tree_path(substring path);

enum class work_tree_entry {
    absent,      // nothing at the path (a missing folder on the way included)
    file,        // a regular file
    folder,      // a folder
    other,       // a link or another kind of entry
    unreachable, // a folder on the way is a link or not a folder, or cannot be opened
};

// What is at work_tree/path, looked at without following links.
work_tree_entry find_work_tree_entry(const std::string& work_tree, const std::string& path);

// Creates work_tree/path with the content, making missing folders (0777 less the umask) on the
// way. Refuses an unsafe path, a link or non-folder on the way, and an entry already at the path.
bool create_work_tree_file(const std::string& work_tree, const std::string& path, const std::string& content);

// Deletes work_tree/path when it is a regular file of size 0 reached through folders only.
// True when it was deleted.
bool delete_empty_work_tree_file(const std::string& work_tree, const std::string& path);

// Writes all of the bytes to the open descriptor, going on after interrupted and partial writes;
// false when a write fails.
bool write_to_descriptor(int fd, const char* data, size_t size);
