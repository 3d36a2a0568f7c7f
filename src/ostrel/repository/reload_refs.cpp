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

void reload_refs(file_system& fs, const repository_paths& paths, const git_dir_listing& listing,
                 bool packed_refs_changed, const file_stat& packed_refs_stamp, packed_refs& packed,
                 atom_table& ref_names, ref_lists& refs) {
    refs.local_branches.clear();
    refs.remote_branches.clear();
    refs.tags.clear();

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
    collect_loose_refs(fs, paths.git_dir, paths.common_dir, ref_files, ref_names, refs.local_branches,
                       refs.remote_branches, refs.tags);

    if (packed_refs_changed) {
        packed = packed_refs{};
        if (stamp_exists(packed_refs_stamp)) {
            auto read =
                read_repository_file(fs, paths.git_dir, paths.common_dir, "packed-refs", true, nullptr);
            if (read.ok() && read.value())
                packed = parse_packed_refs(read.value()->bytes(), ref_names);
        }
    }

    std::sort(refs.local_branches.begin(), refs.local_branches.end(), ref_less);
    std::sort(refs.remote_branches.begin(), refs.remote_branches.end(), ref_less);
    std::sort(refs.tags.begin(), refs.tags.end(), ref_less);
    merge_packed_refs(refs.local_branches, packed.local_branches);
    merge_packed_refs(refs.remote_branches, packed.remote_branches);
    merge_packed_refs(refs.tags, packed.tags);
}

} // namespace ostrel
