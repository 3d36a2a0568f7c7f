/*
 * Serves resource paths from a catalogue's mirror: lookups, stat and listings are answered from
 * memory, while file contents are read from disk. Writes go straight to disk and leave the mirror
 * alone, so a new file is found only once the catalogue has picked it up. As a listener of the
 * catalogue, the volume also translates changes into prefixed resource paths for the loader.
 * Modifications and removals are passed on at once, additions when the batch ends.
 */
#include "ui/resources/loader/catalogue_resource_volume.h"

#include "core/fs/async_file_system.h"
#include "core/fs/file.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/volumes/resource_path.h"

catalogue_resource_volume::catalogue_resource_volume(SP<catalogue> mirror, async_file_system& file_system,
                                                     resource_loader& loader, substring prefix)
    : catalogue_(std::move(mirror)), file_system_(file_system), loader_(&loader),
      prefix_(prefix.to_string()) {
    catalogue_->add_listener(this);
}

catalogue_resource_volume::~catalogue_resource_volume() {
    // The catalogue holds a plain pointer to this listener and, being reference counted, may
    // outlive the volume.
    catalogue_->remove_listener(this);
}

const catalogue_file* catalogue_resource_volume::find(substring path) const {
    return catalogue_->find_file(catalogue_->full_path(path));
}

std::string catalogue_resource_volume::stored_path(const catalogue_file& file) const {
    // Built from the names in the mirror, not from the request: the lookup ignores case in the
    // directory part, and a case-sensitive disk would not open the requested spelling.
    std::string path = file.directory->path.to_string();
    path += '/';
    path.append(file.name.begin, file.name.length());
    return path;
}

std::string catalogue_resource_volume::resource_path(const catalogue_file& file) const {
    std::string path = prefix_;
    path += '/';
    const substring directory = file.directory->path;
    const size_t root_length = catalogue_->root_path().size();
    // Replaces the root by the prefix, the extra 1 skipping the slash after the root. With root
    // "/app/res" and prefix "theme", "/app/res/ui/a.png" becomes "theme/ui/a.png". A file directly
    // in the root has no directory part to add and becomes "theme/a.png".
    if (directory.length() > root_length) {
        path.append(directory.begin + root_length + 1, directory.end);
        path += '/';
    }
    path.append(file.name.begin, file.name.length());
    return path;
}

void catalogue_resource_volume::set_folder_filter(const file_pattern_filter& filter) {
    catalogue_->set_folder_filter(anchor_path_patterns(filter, catalogue_->root_path()));
}

read_failure catalogue_resource_volume::missing_file_failure(substring path) const {
    // Listings hold files only, so a folder of the file's name is never found as one; the mirror
    // still knows it is there.
    return catalogue_->find_directory(catalogue_->full_path(path)) ? read_failure::not_a_regular_file
                                                                   : read_failure::not_found;
}

read_failure catalogue_resource_volume::read_file(substring path, inline_buffer& out, uint64_t limit) {
    const catalogue_file* file = find(path);
    if (!file)
        return missing_file_failure(path);
    return try_read_file_into_buffer(stored_path(*file).c_str(), out, limit);
}

void catalogue_resource_volume::read_file_async(substring path, std::unique_ptr<read_file_callback> callback,
                                                uint64_t limit) {
    const catalogue_file* file = find(path);
    if (!file) {
        // The failure is set before either half of the callback runs, so both can see it. Both are
        // called right here, in their usual order, so for a missing file the caller has its answer
        // before this method returns.
        callback->set_failure(missing_file_failure(path));
        callback->file_read(path, nullptr, 0);
        callback->main_file_read(path, nullptr, 0);
        return;
    }
    file_system_.read_file(stored_path(*file), std::move(callback), limit, 0);
}

bool catalogue_resource_volume::exists(substring path) {
    return find(path) != nullptr;
}

bool catalogue_resource_volume::stat(substring path, file_info& out) {
    // Cleared first, so a missing file leaves no stale values behind. The creation time stays 0
    // even for a file that is found, as the mirror keeps none for files.
    out = file_info{};
    out.size = 0;
    out.last_write_time = 0;
    out.creation_time = 0;
    const catalogue_file* file = find(path);
    if (!file)
        return false;
    out.flags = file->flags;
    out.size = file->size;
    out.last_write_time = file->last_write_time;
    return true;
}

bool catalogue_resource_volume::write_file(substring path, const void* data, uint64_t size, uint32_t flags) {
    // Reads can only reach what the mirror holds, but this path goes to the disk as given, so it
    // is checked first.
    if (!is_plain_resource_path(path))
        return false;
    // The leading :: selects the free function; without it the name would find this class's own
    // method.
    return ::write_file(catalogue_->full_path(path).c_str(), data, size, flags);
}

bool catalogue_resource_volume::create_directory(substring path, bool recursive) {
    if (!is_plain_resource_path(path))
        return false;
    const std::string full = catalogue_->full_path(path);
    return recursive ? create_directories(full) : ::create_directory(full.c_str());
}

bool catalogue_resource_volume::real_path(substring path, inline_buffer& out) {
    if (!is_plain_resource_path(path))
        return false;
    out.append(substring(catalogue_->full_path(path)));
    return true;
}

void catalogue_resource_volume::rescan() {
    catalogue_->rescan();
}

void catalogue_resource_volume::list_files(const file_pattern& pattern, substring, resource_index_map& index,
                                           std::vector<file_info>& out, memory_arena& arena) {
    std::vector<const catalogue_file*> files;
    catalogue_->list_files(pattern, files);
    for (const catalogue_file* file : files) {
        file_info info;
        info.size = file->size;
        info.last_write_time = file->last_write_time;
        info.flags = file->flags;
        // resource_path returns a temporary, so its text is copied into the caller's arena, which
        // must live as long as the listed entries are used.
        add_listed_file(arena.copy(substring(resource_path(*file))), info, index, out);
    }
}

void catalogue_resource_volume::begin_changes() {
    // Held until the batch ends: a listener may unmount this volume, dropping the last mount's hold.
    add_ref();
    if (loader_)
        loader_->notify_begin_changes();
}

void catalogue_resource_volume::end_changes() {
    // The list is taken over before any listener is called, so additions reported meanwhile go
    // into a fresh list and cannot disturb this loop. The clear below gives the moved-from vector
    // a known state.
    const std::vector<const catalogue_file*> added = std::move(pending_added_);
    pending_added_.clear();
    // A listener may unmount this volume on the way (loader_ then goes null).
    for (const catalogue_file* file : added) {
        if (loader_)
            loader_->notify_file_added(resource_path(*file));
    }
    if (loader_)
        loader_->notify_end_changes();
    // Pairs with the add_ref in begin_changes. This may be the last reference and destroy the
    // volume, so no member may be touched after it.
    release();
}

void catalogue_resource_volume::file_modified(const catalogue_file& file, int64_t) {
    if (loader_)
        loader_->notify_file_modified(resource_path(file));
}

void catalogue_resource_volume::file_added(const catalogue_file& file, int64_t) {
    // Only the pointer is kept, so the entry must stay alive until end_changes. Because of the
    // delay, the loader hears of a batch's removals first: a file moved between folders is
    // reported gone before it appears at its new place.
    pending_added_.push_back(&file);
}

void catalogue_resource_volume::file_removed(const catalogue_file& file, int64_t) {
    if (loader_)
        loader_->notify_file_removed(resource_path(file));
}

// The loader is told about files, not folders, so a removed directory is reported as the removal
// of each file in its subtree, its own files before those further down. The tree must still be
// intact during this call. The index is not used, hence the 0 passed down.
void catalogue_resource_volume::directory_removed(const catalogue_directory& directory, int64_t) {
    for (const catalogue_file* file : directory.files) {
        if (loader_)
            loader_->notify_file_removed(resource_path(*file));
    }
    for (const std::unique_ptr<catalogue_directory>& child : directory.subdirectories)
        directory_removed(*child, 0);
}
