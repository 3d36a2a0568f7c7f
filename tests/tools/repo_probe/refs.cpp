// repo_probe refs DIR: the branches, remote-tracking branches and tags the engine lists, as
// `git for-each-ref --format='%(objectname) %(refname)'` prints them (sorted by full name).
#include "probe_command.h"
#include "probe_repository.h"

#include "core/memory/atom_table.h"
#include "core/memory/memory_arena.h"
#include "ostrel/layout/repository_files.h"
#include "ostrel/refs/refs.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The git directory's listing, then the common directory's files that it does not hold.
std::vector<ostrel::dir_entry> repository_listing(repo_probe::opened_repository& repository,
                                                  memory_arena& arena) {
    std::vector<ostrel::dir_entry> files;
    std::vector<substring> directories;
    ostrel::list_repository_tree(repository.fs, repository.git_dir, files, directories, arena);
    // When the two directories are the same, a second listing would only repeat the first.
    if (repository.common_dir == repository.git_dir)
        return files;
    // Names are compared as whole strings built from pointer and length. A file present in both
    // directories keeps the git directory's entry, and the common directory's one is dropped.
    std::set<std::string> seen;
    for (const ostrel::dir_entry& file : files)
        seen.emplace(file.name, file.name_length);
    std::vector<ostrel::dir_entry> common_files;
    std::vector<substring> common_directories;
    ostrel::list_repository_tree(repository.fs, repository.common_dir, common_files, common_directories,
                                 arena);
    for (const ostrel::dir_entry& file : common_files)
        if (!seen.count(std::string(file.name, file.name_length)))
            files.push_back(file);
    return files;
}

} // namespace

// Loose refs are collected into three lists by kind, the packed-refs file is parsed into three
// more, and each pair is merged before everything is printed in one order. Exit status 1 means
// wrong usage and 2 that no repository could be opened.
REPO_PROBE_COMMAND("refs", refs) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: repo_probe refs DIR\n");
        return 1;
    }
    repo_probe::opened_repository repository;
    if (!repo_probe::open_repository(argv[1], repository))
        return 2;
    memory_arena arena(4096, 4096);
    atom_table names;
    const auto listing = repository_listing(repository, arena);
    std::vector<ostrel::ref_entry> lists[3]; // local, remote, tags
    ostrel::collect_loose_refs(repository.fs, repository.git_dir, repository.common_dir, listing, names,
                               lists[0], lists[1], lists[2]);
    ostrel::packed_refs packed;
    auto packed_file = ostrel::read_repository_file(repository.fs, repository.git_dir, repository.common_dir,
                                                    "packed-refs", true, nullptr);
    // A failed read and a null result are treated alike: packed stays empty and the loose refs are
    // listed by themselves.
    if (packed_file.ok() && packed_file.value())
        packed = ostrel::parse_packed_refs(packed_file.value()->bytes(), names);
    // The index has to mean the same kind in lists, packed_lists and kinds: 0 local, 1 remote, 2
    // tags. Reordering one of them alone would print refs under the wrong full names.
    const std::vector<ostrel::ref_entry>* packed_lists[3] = {&packed.local_branches, &packed.remote_branches,
                                                             &packed.tags};
    const ostrel::ref_kind kinds[3] = {ostrel::ref_kind::local_branch, ostrel::ref_kind::remote_branch,
                                       ostrel::ref_kind::tag};

    std::vector<std::pair<std::string, std::string>> lines; // full name, id
    for (int i = 0; i < 3; ++i) {
        // The loose list is put in ref_less order before it is handed to the merge.
        std::sort(lists[i].begin(), lists[i].end(), ostrel::ref_less);
        ostrel::merge_packed_refs(lists[i], *packed_lists[i]);
        for (const ostrel::ref_entry& entry : lists[i])
            lines.emplace_back(ostrel::parsed_ref{kinds[i], entry.name}.full_name(),
                               ostrel::to_hex(entry.id));
    }
    // The name comes first in each pair, so it is the sort key, compared bytewise over all three
    // kinds together; the id comes first only in the printed line.
    std::sort(lines.begin(), lines.end());
    for (const auto& [name, id] : lines)
        std::printf("%s %s\n", id.c_str(), name.c_str());
    return 0;
}
