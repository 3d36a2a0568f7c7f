// Where a browse page's repository lies: found on disk before the page is made, so that making
// the page reads nothing.
#pragma once

#include <string>

struct page_location {
    std::string git_dir;
    std::string working_dir;
    // The working directory came from the repository's "core.worktree".
    bool worktree_from_config = false;
};

// The repository holding path (any folder inside it), as git finds it; outside every repository
// path itself, with path + "/.git" as its git directory.
page_location discover_page_location(std::string path);
