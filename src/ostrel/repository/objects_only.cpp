// The objects-only opening: the listings of the object folders that name packs and the
// commit-graph file stand in for the git directory's, for the repository and each alternate.
#include "ostrel/repository/objects_only.h"

#include "ostrel/repository/reload_passes.h"

#include <bit>

namespace ostrel {

namespace {

// "objects/pack", "objects/info" and a commit-graph chain below it, named relative to `root` as
// a full listing names them. Loose objects are not listed: the store reads them by path.
void list_object_folders(file_system& fs, substring root, std::vector<dir_entry>& files,
                         memory_arena& arena) {
    std::vector<substring> folders;
    fs.list_files(root, "objects/pack", files, folders, arena);
    fs.list_files(root, "objects/info", files, folders, arena);
    bool chain = false;
    for (const substring folder : folders)
        chain = chain || folder.ends_with("/objects/info/commit-graphs");
    if (chain)
        fs.list_files(root, "objects/info/commit-graphs", files, folders, arena);
}

} // namespace

void open_objects_only(repository& repo) {
    file_system& fs = *repo.fs;
    const repository_paths& paths = repo.paths;
    // The alternates file is read through the git directory first, then the common one: the
    // listing holds the common directory's object folders on the side it reads them from.
    git_dir_listing listing;
    listing.common_differs = paths.common_dir != paths.git_dir;
    std::vector<dir_entry>& files = listing.common_differs ? listing.common_files : listing.git_files;
    list_object_folders(fs, paths.common_dir, files,
                        listing.common_differs ? listing.common_arena : listing.git_arena);
    listing.index.rehash(std::bit_ceil(static_cast<uint32_t>(files.size() * 4 / 3 + 4)));
    for (const dir_entry& file : files)
        listing.index.insert(&file);
    reload_alternates(fs, paths, listing, now_nanoseconds(), repo.stamps.alternates, repo.stores.alternates);

    std::vector<object_directory> directories;
    directories.reserve(1 + repo.stores.alternates.size());
    directories.push_back({paths.common_dir, std::move(files)});
    std::vector<memory_arena> arenas;
    arenas.reserve(repo.stores.alternates.size());
    for (const std::string& alternate : repo.stores.alternates) {
        arenas.emplace_back(4096, 1 << 16);
        object_directory directory{alternate, {}};
        list_object_folders(fs, alternate, directory.files, arenas.back());
        directories.push_back(std::move(directory));
    }
    repo.stores.objects->scan_packs(directories);
    // A shallow clone's boundary decides which parents its commits have.
    const std::string shallow_path = paths.common_dir + "/" + shallow_file_name;
    file_stat shallow;
    if (!fs.stat(shallow_path.c_str(), shallow_path.size(), shallow))
        shallow = file_stat{};
    reload_shallow(fs, paths, shallow, now_nanoseconds(), repo.stamps.shallow, *repo.stores.objects);
}

} // namespace ostrel
