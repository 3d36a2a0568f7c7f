// repo_probe head DIR: the branch HEAD names (`git symbolic-ref -q HEAD`), or the commit a
// detached HEAD holds (`git rev-parse HEAD`).
#include "probe_command.h"
#include "probe_repository.h"

#include "core/memory/atom_table.h"
#include "ostrel/layout/repository_files.h"
#include "ostrel/refs/refs.h"

#include <cstdio>

// Prints the ref that HEAD names, or the commit id when HEAD holds one directly. The packed refs
// are parsed first because the lookup of HEAD takes their branch list and file stat as input. The
// symbolic case is tested before the id, so a branch without a commit still prints its name and
// succeeds.
REPO_PROBE_COMMAND("head", head) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: repo_probe head DIR\n");
        return 1;
    }
    repo_probe::opened_repository repository;
    if (!repo_probe::open_repository(argv[1], repository))
        return 2;
    atom_table names;
    ostrel::packed_refs packed;
    ostrel::file_stat packed_stat;
    auto packed_file = ostrel::read_repository_file(repository.fs, repository.git_dir, repository.common_dir,
                                                    "packed-refs", true, &packed_stat);
    // If packed-refs is absent or unreadable, the list stays empty and HEAD is resolved without
    // it.
    if (packed_file.ok() && packed_file.value())
        packed = ostrel::parse_packed_refs(packed_file.value()->bytes(), names);

    ostrel::ref_target head;
    std::vector<ostrel::tracked_file> files;
    const ostrel::object_id id =
        ostrel::resolve_ref_file("HEAD", repository.fs, repository.git_dir, repository.common_dir, &head,
                                 &files, packed.local_branches, packed_stat);
    if (head.symbolic) {
        std::printf("%s\n", head.target.c_str());
        return 0;
    }
    // Only a HEAD that is not symbolic gets here, so a zero id leaves nothing to print.
    if (ostrel::object_id_is_zero(id)) {
        std::fprintf(stderr, "HEAD does not name a commit\n");
        return 1;
    }
    std::printf("%s\n", ostrel::to_hex(id).c_str());
    return 0;
}
