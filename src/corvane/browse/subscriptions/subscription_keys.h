// The keys by which a page names the repository data it wants, besides file diffs: they are
// compared member by member against what is already loaded.
#pragma once

#include "ostrel/objects/object_id.h"

#include <string>

struct tree_diff_key {
    ostrel::object_id old_id;
    ostrel::object_id new_id;

    bool operator==(const tree_diff_key&) const = default;
};

// The three sides of a conflicted file.
struct file_merge_key {
    std::string path;
    ostrel::object_id base_id;
    ostrel::object_id ours_id;
    ostrel::object_id theirs_id;

    bool operator==(const file_merge_key&) const = default;
};

// Blame of path as of commit_id, walked from target_id.
struct blame_key {
    ostrel::object_id commit_id;
    ostrel::object_id target_id;
    std::string path;

    bool operator==(const blame_key&) const = default;
};

// A file's text at a commit.
struct blob_key {
    std::string path;
    ostrel::object_id id;

    bool operator==(const blob_key&) const = default;
};
