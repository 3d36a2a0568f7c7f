// repo_probe merge-file OURS BASE THEIRS: the engine's three-way merge text, conflicts written with
// the full markers (ours, base and theirs).
#include "ostrel/diff/merge_text.h"
#include "probe_command.h"
#include "probe_files.h"

#include <cstdio>
#include <string>
#include <vector>

REPO_PROBE_COMMAND("merge-file", merge_file) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: repo_probe merge-file OURS BASE THEIRS\n");
        return 1;
    }
    std::string ours, base, theirs;
    if (!repo_probe::read_whole_file(argv[1], ours) || !repo_probe::read_whole_file(argv[2], base) ||
        !repo_probe::read_whole_file(argv[3], theirs))
        return 1;
    std::string merged;
    std::vector<ostrel::merge_region> regions;
    ostrel::build_merge_text(base, ours, theirs, merged, regions, ostrel::merge_marker_full);
    if (std::fwrite(merged.data(), 1, merged.size(), stdout) != merged.size() || std::fflush(stdout) != 0)
        return 1;
    return 0;
}
