// The reload's one listing of the git directory (and of the common directory of a linked
// worktree), its name index, and the directory lists published from it.
#include "ostrel/repository/reload_passes.h"

#include <bit>
#include <memory>

namespace ostrel {

namespace {

// Membership is decided by address, so `entry` must point at an element of a listing's own vector,
// not at a copy. A null entry, as from a failed index lookup, gives false.
bool points_into(const std::vector<dir_entry>& files, const dir_entry* entry) {
    return !files.empty() && entry >= files.data() && entry < files.data() + files.size();
}

// The separator check keeps sibling names apart: with root "/r/.git", "/r/.git/refs/tags" becomes
// "refs/tags", while "/r/.github/x" comes back whole, as does the root itself. The result views
// the bytes of `path`.
substring relative_to(substring root, substring path) {
    if (path.length() > root.length() && path.starts_with(root) && path[root.length()] == '/')
        return substring(path.begin + root.length() + 1, path.end);
    return path;
}

shared_directory_list publish(substring root, const std::vector<substring>& directories, atom_table& names) {
    auto list = std::make_shared<directory_list>();
    intern_directory_list(root, directories, names, *list);
    return list;
}

} // namespace

// The index prefers the git directory's entry, so a hit outside `git_files` means the git
// directory has no such file.
const dir_entry* git_dir_listing::find_own(substring name) const {
    const dir_entry* entry = index.find(name);
    return points_into(git_files, entry) ? entry : nullptr;
}

// An index hit from `common_files`, or any hit when both directories are one, is already the
// answer. The linear search runs only when a worktree's own file has the same name.
const dir_entry* git_dir_listing::find_common(substring name) const {
    const dir_entry* entry = index.find(name);
    if (!common_differs || !entry || !points_into(git_files, entry))
        return entry;
    // The worktree's own file of that name hides the common one in the index.
    for (const dir_entry& file : common_files)
        if (substring(file.name, file.name_length) == name)
            return &file;
    return nullptr;
}

void intern_directory_list(substring root, const std::vector<substring>& directories, atom_table& names,
                           std::vector<const atom*>& out) {
    out.clear();
    out.reserve(directories.size());
    for (const substring directory : directories)
        out.push_back(names.intern(relative_to(root, directory)));
    sort_in_path_order(out);
}

void list_git_dir(file_system& fs, const repository_paths& paths, git_dir_listing& listing) {
    const substring git_dir(paths.git_dir);
    const substring common_dir(paths.common_dir);
    list_repository_tree(fs, git_dir, listing.git_files, listing.git_directories, listing.git_arena);
    listing.common_differs = common_dir != git_dir;
    if (listing.common_differs)
        list_repository_tree(fs, common_dir, listing.common_files, listing.common_directories,
                             listing.common_arena);

    // Sized once: a git directory with many loose objects lists tens of thousands of files.
    const uint64_t count = listing.git_files.size() + listing.common_files.size();
    // The slot count is a power of two with about a quarter left free: 3000 files give 4004,
    // rounded up to 4096.
    listing.index.rehash(std::bit_ceil(static_cast<uint32_t>(count * 4 / 3 + 4)));
    // The index keeps pointers into both file vectors, so neither may grow or be reordered from
    // here on.
    for (const dir_entry& file : listing.git_files)
        listing.index.insert(&file);
    // This loop must come second: the lookup skips names the git directory has already supplied.
    for (const dir_entry& file : listing.common_files)
        if (!listing.index.find(substring(file.name, file.name_length)))
            listing.index.insert(&file);

    bool rebase_directory = false;
    // Only the git directory's own folders count, so a rebase in another worktree does not set the
    // flag.
    for (const substring directory : listing.git_directories) {
        const substring relative = relative_to(git_dir, directory);
        rebase_directory = rebase_directory || relative == "rebase-merge" || relative == "rebase-apply";
    }
    listing.rebase_directory = rebase_directory;
}

void publish_git_dir_directories(const repository_paths& paths, const git_dir_listing& listing,
                                 atom_table& names, directory_lists& directories) {
    directories.git_dir = publish(paths.git_dir, listing.git_directories, names);
    directories.common_dir = listing.common_differs
                                 ? publish(paths.common_dir, listing.common_directories, names)
                                 : std::make_shared<const directory_list>();
}

} // namespace ostrel
