// repo_probe rev-parse DIR: the git directory and the work tree, as
// `git rev-parse --absolute-git-dir --show-toplevel` prints them.
#include "probe_command.h"
#include "probe_repository.h"

#include <cstdio>

REPO_PROBE_COMMAND("rev-parse", rev_parse) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: repo_probe rev-parse DIR\n");
        return 1;
    }
    repo_probe::opened_repository repository;
    if (!repo_probe::open_repository(argv[1], repository))
        return 2;
    std::printf("%s\n", repository.git_dir.c_str());
    if (!repository.work_tree.empty())
        std::printf("%s\n", repository.work_tree.c_str());
    return 0;
}
