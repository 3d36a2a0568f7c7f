// The ref lists of a reload: every loose ref read afresh, merged with the packed refs, which are
// parsed again only when "packed-refs" changed.
#include "ostrel/repository/reload_passes.h"

#include <algorithm>

namespace ostrel {

namespace {

bool is_ref_file(const dir_entry& file) {
    return substring(file.name, file.name_length).starts_with("refs/");
}

} // namespace

void reload_refs(repository& repo, const git_dir_listing& listing, bool packed_refs_changed) {
    repo.local_branches.clear();
    repo.remote_branches.clear();
    repo.tags.clear();

    // The files under refs/ once each: the git directory's, then those of the common directory
    // that the git directory does not have itself.
    std::vector<dir_entry> ref_files;
    for (const dir_entry& file : listing.git_files)
        if (is_ref_file(file))
            ref_files.push_back(file);
    if (listing.common_differs)
        for (const dir_entry& file : listing.common_files)
            if (is_ref_file(file) && listing.find(substring(file.name, file.name_length)) == &file)
                ref_files.push_back(file);
    collect_loose_refs(*repo.fs, repo.git_dir, repo.common_dir, ref_files, repo.ref_names,
                       repo.local_branches, repo.remote_branches, repo.tags);

    if (packed_refs_changed) {
        repo.packed = packed_refs{};
        if (stamp_exists(repo.packed_refs_stat)) {
            auto read =
                read_repository_file(*repo.fs, repo.git_dir, repo.common_dir, "packed-refs", true, nullptr);
            if (read.ok() && read.value())
                repo.packed = parse_packed_refs(read.value()->bytes(), repo.ref_names);
        }
    }

    std::sort(repo.local_branches.begin(), repo.local_branches.end(), ref_less);
    std::sort(repo.remote_branches.begin(), repo.remote_branches.end(), ref_less);
    std::sort(repo.tags.begin(), repo.tags.end(), ref_less);
    merge_packed_refs(repo.local_branches, repo.packed.local_branches);
    merge_packed_refs(repo.remote_branches, repo.packed.remote_branches);
    merge_packed_refs(repo.tags, repo.packed.tags);
}

} // namespace ostrel
