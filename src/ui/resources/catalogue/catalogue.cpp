/*
 * Keeps an in-memory mirror of a folder tree and updates it from directory listings. Watch events,
 * filter changes and rescans become operations that hold paths to scan; one operation runs at a
 * time while others wait in a queue. The file system lists each path, and the sorted result is
 * merged with the sorted stored children while listeners are told of the differences. Folders
 * discovered in a merge are scanned by the same operation, whose pending count decides when it
 * ends and the next begins. From the first operation until the queue is empty, the catalogue holds
 * a reference to itself.
 */
#include "ui/resources/catalogue/catalogue.h"

#include "core/base/log.h"
#include "core/fs/async_file_system.h"
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/memory/hash.h"
#include "platform/px_watch.h"
#include "ui/resources/catalogue/catalogue_listing.h"
#include "ui/resources/catalogue/catalogue_rescan_operation.h"

#include <algorithm>

namespace {

// A prefix alone is not enough: with root /a/b, both /a/b and /a/b/c are inside, but /a/bc is not,
// because the character after the root is not a slash.
bool is_inside(substring path, substring root) {
    return path.starts_with(root) && (path.length() == root.length() || path[root.length()] == '/');
}

} // namespace

class catalogue_root_stat_callback final : public stat_file_callback {
public:
    explicit catalogue_root_stat_callback(catalogue* owner) : owner_(owner) {}
    void file_stat(substring, bool, const file_info&) override {}
    // A failed stat is passed on as well, since root_stat_done is what starts the first scan.
    void main_file_stat(substring, bool ok, const file_info& info) override {
        owner_->root_stat_done(ok, info.file_index, info.volume_serial);
    }

private:
    SP<catalogue> owner_;
};

// The first scan is not started here. The loaded callback is parked in pending_loaded_ until the
// root's stat has come back and root_stat_done hands it to an operation.
catalogue::catalogue(async_file_system& file_system, substring root, file_pattern_filter file_filter,
                     file_pattern_filter folder_filter, bool follow_links, name_order order,
                     std::unique_ptr<catalogue_loaded_callback> loaded, int32_t priority)
    : file_system_(file_system), root_path_(root.to_string()), order_(order),
      table_(8, table_hash{order}, table_equal{order}), priority_(priority), follow_links_(follow_links),
      file_filter_(std::move(file_filter)), folder_filter_(std::move(folder_filter)) {
    // Link targets are compared with this resolved path in alias_of; if it cannot be resolved, the
    // path as given has to serve.
    if (!resolve_real_path(root_path_, real_root_))
        real_root_ = root_path_;
    root_ = std::make_unique<catalogue_directory>(substring(root_path_));
    enter(*root_);
    // Both filters are normalised before the watch filter is built, because that one copies path
    // patterns from the folder filter as they stand.
    normalise_filter(file_filter_);
    normalise_filter(folder_filter_);
    build_watch_filter();
    watch_ = px_watch_directory(root_path_.c_str(), true, &file_system_, &catalogue::watch_callback, this);
    pending_loaded_ = std::move(loaded);
    // The stat's callback holds a reference until it has run.
    file_system_.stat_file(root_path_, std::make_unique<catalogue_root_stat_callback>(this), priority_);
}

catalogue::~catalogue() {
    // The watch was given a plain pointer to this object, so it is stopped before anything else
    // goes. No operation can be running here, since a running one keeps the catalogue referenced;
    // only queued ones are left to delete.
    px_watch_stop(watch_);
    for (catalogue_rescan_operation* operation : waiting_)
        delete operation;
}

void catalogue::root_stat_done(bool found, uint64_t index, uint64_t serial) {
    // Without a stat the identity stays as it was; if its first word is 0, apply_listing
    // identifies the root by a fingerprint of its listing instead.
    if (found) {
        root_->identity[0] = index;
        root_->identity[1] = serial;
    }
    // Cleared before scheduling, because schedule_scan only queues while something is busy, and a
    // queued operation is started by the end of another one. Left set, the first scan would never
    // begin.
    busy_ = false;
    schedule_scan(root_path_, false, std::move(pending_loaded_));
}

void catalogue::normalise_filter(file_pattern_filter& filter) const {
    for (std::vector<file_pattern>* list : {&filter.include, &filter.exclude}) {
        for (file_pattern& pattern : *list) {
            // Such a pattern is anchored at the root: with root /data/p, "//gen" loses one slash
            // and becomes "/data/p/gen". It is built anew so that its kind and other derived parts
            // fit the new text.
            if (substring(pattern.text).starts_with("//"))
                pattern = make_file_pattern(root_path_ + pattern.text.substr(1));
        }
    }
}

void catalogue::build_watch_filter() {
    watch_filter_ = {};
    auto convert = [](const std::vector<file_pattern>& from, std::vector<file_pattern>& to) {
        for (const file_pattern& pattern : from) {
            if (pattern.kind == file_pattern_path) {
                to.push_back(pattern);
            } else {
                to.push_back(make_file_pattern("*/" + pattern.text));
                to.push_back(make_file_pattern("*/" + pattern.text + "/*"));
            }
        }
    };
    convert(folder_filter_.include, watch_filter_.include);
    convert(folder_filter_.exclude, watch_filter_.exclude);
}

void catalogue::watch_callback(const char* path, int kind, void* user_data) {
    static_cast<catalogue*>(user_data)->on_watch(substring(path), kind == px_watch_rescan);
}

void catalogue::on_watch(substring path, bool recursive) {
    // An event for the root itself goes past the filter. Other paths are filtered by their part
    // below the root: with root /a, the path /a/b/c is tested as b/c.
    if (!(path == substring(root_path_))) {
        substring relative = path;
        if (is_inside(path, root_path_) && path.length() > root_path_.length())
            relative = substring(path.begin + root_path_.length() + 1, path.end);
        const path_parts parts = split_path(relative);
        if (!file_pattern_filter_matches_path(watch_filter_, parts.file_name, parts.directory))
            return;
    }
    // The full path is scheduled, not the shortened one, because the table is keyed by full paths.
    schedule_scan(path, recursive, nullptr);
}

// Lookups --------------------------------------------------------------------------------------

catalogue_directory* catalogue::find_directory(substring full_path) const {
    // The table hashes and compares with order_, so a path can find a folder stored under a
    // different spelling. A caller that needs the exact one compares the paths itself, as
    // apply_listing does.
    auto found = table_.find(full_path);
    return found == table_.end() ? nullptr : found->second;
}

// Looks the folder up in the table, then searches its files by halves, which relies on the list
// being sorted by order_. A path without a slash finds nothing.
catalogue_file* catalogue::find_file(substring full_path) const {
    const char* slash = full_path.rfind('/');
    if (!slash)
        return nullptr;
    catalogue_directory* directory = find_directory(substring(full_path.begin, slash));
    if (!directory)
        return nullptr;
    const substring name(slash + 1, full_path.end);
    auto at = std::lower_bound(
        directory->files.begin(), directory->files.end(), name,
        [this](const catalogue_file* file, substring key) { return order_.compare(file->name, key) < 0; });
    // The search stops at the first name not below the key, which may be a different name or the
    // same one in another spelling. The equality test refuses both.
    if (at != directory->files.end() && (*at)->name == name)
        return *at;
    return nullptr;
}

// Walks the whole mirror depth first and reports a folder's files before those of its subfolders.
// Results are appended, so what the caller already has in the vector stays.
void catalogue::list_files(const file_pattern& pattern, std::vector<const catalogue_file*>& out) const {
    // The pattern's fixed beginning gives the starting point in each sorted list: for "Main*",
    // names that sort before "Main" are skipped. The end stays open, so every later name is still
    // tested.
    const substring prefix = file_pattern_literal_prefix(pattern);
    const bool literal = prefix.length() == pattern.text.size();
    std::vector<const catalogue_directory*> stack{root_.get()};
    while (!stack.empty()) {
        const catalogue_directory* directory = stack.back();
        stack.pop_back();
        auto first = directory->files.begin();
        if (!prefix.empty()) {
            first = std::lower_bound(directory->files.begin(), directory->files.end(), prefix,
                                     [this](const catalogue_file* file, substring key) {
                                         return order_.compare(file->name, key) < 0;
                                     });
        }
        auto last = directory->files.end();
        // A pattern that is all literal text needs one candidate per folder, the first name not
        // below it.
        if (literal && !prefix.empty() && first != last)
            last = first + 1;
        for (auto at = first; at != last; ++at) {
            if (pattern.matches((*at)->name))
                out.push_back(*at);
        }
        // Pushed in reverse, so that the first subfolder is popped first and the results follow
        // the stored order.
        for (auto child = directory->subdirectories.rbegin(); child != directory->subdirectories.rend();
             ++child)
            stack.push_back(child->get());
    }
}

// Expects a path relative to the root without a leading slash, as it puts one in itself.
std::string catalogue::full_path(substring volume_path) const {
    std::string path = root_path_;
    path += '/';
    path.append(volume_path.begin, volume_path.length());
    return path;
}

void catalogue::add_listener(file_change_listener* listener) {
    // The pointer is not owned. A listener added twice is told everything twice.
    listeners_.push_back(listener);
}

void catalogue::remove_listener(file_change_listener* listener) {
    // Removes every registration of the listener. A listing being applied works from its own copy
    // of the list, so a listener removed in the middle is still called until that listing ends and
    // must live that long.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// Scans ------------------------------------------------------------------------------------------

void catalogue::set_folder_filter(const file_pattern_filter& filter) {
    file_pattern_filter normalised = filter;
    normalise_filter(normalised);
    // The stored filter is already normalised, so the new one is compared in the same form;
    // setting the same filter again causes no scan.
    if (normalised == folder_filter_)
        return;
    folder_filter_ = std::move(normalised);
    build_watch_filter();
    rescan();
}

void catalogue::rescan() {
    schedule_scan(root_path_, true, nullptr);
}

void catalogue::schedule_scan(substring path, bool recursive,
                              std::unique_ptr<catalogue_loaded_callback> loaded) {
    catalogue_rescan_operation* operation = nullptr;
    // Joins the last waiting operation when neither side has a loaded callback, so three watch
    // events during a long scan end up as one operation. A request with a callback gets its own
    // operation, and its callback is not told about the paths of later requests.
    if (!loaded && !waiting_.empty() && !waiting_.back()->loaded) {
        operation = waiting_.back();
        waiting_.pop_back();
    } else {
        operation = new catalogue_rescan_operation(*this, std::move(loaded), priority_);
    }
    operation->add_path(path);
    if (recursive) {
        // Recursion follows the folders the mirror already knows, parents before children. Folders
        // it has not met are found by the merge and scanned then.
        if (const catalogue_directory* directory = find_directory(path)) {
            std::vector<const catalogue_directory*> stack;
            for (auto child = directory->subdirectories.rbegin(); child != directory->subdirectories.rend();
                 ++child)
                stack.push_back(child->get());
            while (!stack.empty()) {
                const catalogue_directory* next = stack.back();
                stack.pop_back();
                operation->add_path(next->path);
                for (auto child = next->subdirectories.rbegin(); child != next->subdirectories.rend();
                     ++child)
                    stack.push_back(child->get());
            }
        }
    }
    // An operation taken off the queue above returns to its end here with the new path added.
    if (busy_) {
        waiting_.push_back(operation);
        return;
    }
    busy_ = true;
    // One reference covers the whole busy period, not one operation; directory_done gives it back
    // when the queue is empty.
    add_ref();
    start(operation);
}

void catalogue::start(catalogue_rescan_operation* operation) {
    current_ = operation;
    // The filters are copied at the start, not when the operation was queued, so a filter changed
    // during the wait applies.
    operation->file_filter = file_filter_;
    operation->folder_filter = folder_filter_;
    // An extra count held by this function itself. Without it, a listing that finished during the
    // loop could bring the count to zero and delete the operation while paths are still being
    // handed out. The last call below gives it back.
    ++operation->pending;
    // Paths may grow while they are scanned (new directories are scanned by the same operation).
    const std::vector<std::string> paths = operation->paths;
    for (const std::string& path : paths)
        scan_directory(*operation, path);
    directory_done(operation, nullptr);
}

void catalogue::scan_directory(catalogue_rescan_operation& operation, substring path) {
    catalogue_directory* directory = find_directory(path);
    // An alias stands for a folder mirrored elsewhere under the root, so it is not listed.
    // Returning before the count is raised keeps the count right, as no directory_done will
    // follow.
    if (directory && directory->is_alias)
        return;
    // Raised before the request goes out; each request is answered by one directory_done.
    ++operation.pending;
    // The watch hears of a folder ahead of its first listing, and again after the merge has reset
    // scanned. The root is left out, being what the watch was created on.
    if (directory && !directory->scanned && directory != root_.get() && watch_)
        px_watch_advise_subdir(watch_, directory->path.to_string().c_str(), directory->flags);
    file_system_.scan_single_dir(path, std::make_unique<catalogue_scan_callback>(&operation),
                                 operation.priority);
}

// Settles one count of the operation. The folder is null when no listing was applied, and then
// neither the scanned mark nor the loaded callback is touched. Two paths without new folders add
// three counts: one for start and one for each listing.
void catalogue::directory_done(catalogue_rescan_operation* operation, catalogue_directory* directory) {
    if (directory) {
        directory->scanned = true;
        if (operation->loaded)
            operation->loaded->directory_scanned(*directory);
    }
    if (--operation->pending > 0) {
        operation->permits.release();
        return;
    }
    if (operation->loaded)
        operation->loaded->catalogue_loaded(*this);
    // The callback has run by now; the operation must not be used after this.
    delete operation;
    current_ = nullptr;
    if (!waiting_.empty()) {
        catalogue_rescan_operation* next = waiting_.front();
        waiting_.pop_front();
        // The next operation takes over with busy_ still set and under the same reference.
        start(next);
        return;
    }
    // Written before the release, since no member may be touched after it.
    busy_ = false;
    // The reference taken when the catalogue became busy; may free the catalogue.
    release();
}

// Applying a listing ---------------------------------------------------------------------------------

void catalogue::apply_listing(catalogue_rescan_operation& operation, substring path,
                              catalogue_listing& listing) {
    catalogue_directory* directory = find_directory(path);
    // A listing under another spelling than the stored one belongs to a folder the mirror skips or
    // has renamed; one that found no folder leaves the parent's listing to settle what became of it.
    const bool foreign = directory && !(directory->path == path);
    // The root has no parent listing that could remove it, so a missing root is not turned away
    // here.
    const bool vanished = directory && listing.missing && directory != root_.get();
    if (!directory || foreign || vanished) {
        // The count has to be settled even for a listing that is ignored, or the operation would
        // never end.
        directory_done(&operation, nullptr);
        return;
    }
    // A copy, so that listeners may register or unregister during the calls without disturbing
    // these loops.
    const std::vector<file_change_listener*> listeners = listeners_;
    for (file_change_listener* listener : listeners)
        listener->begin_changes();

    // A folder that has no file index before its first scan is identified by its content instead.
    // Once that is so it stays so, and the fingerprint is taken anew from each listing.
    if ((!directory->scanned && directory->identity[0] == 0) || directory->uses_fingerprint) {
        listing.fingerprint(directory->identity);
        directory->uses_fingerprint = true;
    }

    if (directory->identity[0] != 0 || directory->identity[1] != 0) {
        if (find_repeated_ancestor(*directory, listing, listeners)) {
            for (file_change_listener* listener : listeners)
                listener->end_changes();
            // Removed folders are freed only now, after end_changes, so the references given to
            // listeners hold for the whole batch.
            retired_.clear();
            directory_done(&operation, directory);
            return;
        }
        // The folder was marked as a repeat earlier and no longer is one. Listeners are told
        // before its contents are merged in.
        if (directory->seen_before != 0) {
            directory->seen_before = 0;
            for (file_change_listener* listener : listeners)
                listener->directory_modified(*directory, -1);
        }
    }

    merge_subdirectories(operation, *directory, listing, listeners);
    merge_files(*directory, listing, listeners);
    for (file_change_listener* listener : listeners)
        listener->end_changes();
    retired_.clear();
    // Comes after the merges: these have already counted the scans of new subfolders, so the
    // operation cannot end ahead of them.
    directory_done(&operation, directory);
}

// Stops endless descent through links that lead back up. If /r/a/b has the identity and the
// listing of /r/a, the match is found at depth 1, and b is emptied and not descended into.
// Identities are compared only when both are of the same kind, as a fingerprint and a file index
// could be equal by chance.
bool catalogue::find_repeated_ancestor(catalogue_directory& directory, const catalogue_listing& listing,
                                       const std::vector<file_change_listener*>& listeners) {
    uint32_t depth = 1;
    for (catalogue_directory* ancestor = directory.parent; ancestor; ancestor = ancestor->parent, ++depth) {
        if (ancestor->identity[0] != directory.identity[0] ||
            ancestor->identity[1] != directory.identity[1] ||
            ancestor->uses_fingerprint != directory.uses_fingerprint || !listing.repeats(*ancestor))
            continue;
        // Logged and announced only when the depth differs from the last one seen, so rescanning
        // the same loop stays quiet.
        if (directory.seen_before != depth) {
            directory.seen_before = depth;
            const bool fingerprinted = directory.uses_fingerprint;
            log_stream() << "scan: " << directory.path.view() << " has been seen before, skipping"
                         << (fingerprinted ? " (using content fingerprint)" : " (using inode)")
                         << " previous path: " << ancestor->path.view()
                         << (fingerprinted ? " fingerprint: " : " inode: ") << directory.identity[0];
            for (file_change_listener* listener : listeners)
                listener->directory_modified(directory, -1);
        }
        clear_directory(directory, listeners);
        return true;
    }
    return false;
}

// Turns a link target into a path relative to the resolved root: with root /v/p, the target
// /v/p/src gives "src" and /v/p itself gives an empty alias. A link leading outside returns false
// and is scanned like a plain folder.
bool catalogue::alias_of(substring target, std::string& alias) const {
    if (target.empty() || !is_inside(target, real_root_))
        return false;
    alias = target.length() > real_root_.length()
                ? std::string(target.begin + real_root_.length() + 1, target.end)
                : std::string();
    return true;
}

// Merges two lists that must both be sorted by order_. Old a, c against new a, b: a is kept, b is
// added at index 1, then c is removed at index 2, where the listing has ended.
void catalogue::merge_subdirectories(catalogue_rescan_operation& operation, catalogue_directory& directory,
                                     catalogue_listing& listing,
                                     const std::vector<file_change_listener*>& listeners) {
    // The folder's own list stays empty until the last line, so a listener called in between finds
    // its children through the table and not there.
    std::vector<std::unique_ptr<catalogue_directory>> old = std::move(directory.subdirectories);
    std::vector<std::unique_ptr<catalogue_directory>> merged;
    merged.reserve(listing.directories.size());
    size_t i = 0;
    size_t j = 0;
    while (i < old.size() || j < listing.directories.size()) {
        int32_t order = 0;
        if (i == old.size())
            order = 1;
        else if (j == listing.directories.size())
            order = -1;
        else
            order = order_.compare(old[i]->name(), listing.directories[j].name);
        // A position in the listing. It runs ahead of the merged list once the directory limit has
        // left entries out.
        const int64_t index = static_cast<int64_t>(j);

        if (order < 0) {
            // Listeners are told while the subtree can still be looked up; then it leaves the
            // table, and its memory is kept until the batch ends.
            catalogue_directory& gone = *old[i];
            for (file_change_listener* listener : listeners)
                listener->directory_removed(gone, index);
            forget_tree(gone);
            retire(std::move(old[i]));
            ++i;
            continue;
        }

        listing_entry& entry = listing.directories[j];
        std::string alias;
        const bool now_alias = (entry.info.flags & file_flag_link) && alias_of(entry.target, alias);

        if (order == 0) {
            std::unique_ptr<catalogue_directory> child = std::move(old[i]);
            bool renamed = false;
            // Equal in order but not in bytes: only the spelling has changed, so the subtree is
            // kept and its paths are rewritten.
            if (!(child->name() == substring(entry.name))) {
                rename_tree(*child, substring(directory.path.to_string() + "/" + entry.name));
                renamed = true;
            }
            // A fingerprint set by an earlier scan must not be overwritten by the listing's index.
            if (!child->uses_fingerprint) {
                child->identity[0] = entry.info.file_index;
                child->identity[1] = entry.info.volume_serial;
            }
            child->flags = entry.info.flags;
            const bool was_alias = child->is_alias;
            const bool alias_changed = now_alias && (!was_alias || !(child->alias == substring(alias)));
            if (now_alias) {
                child->is_alias = true;
                child->alias = child->arena.copy(substring(alias));
                if (alias_changed) {
                    // What was mirrored below is dropped, as the contents are now reached through
                    // the alias. Marked as scanned because no listing will follow.
                    clear_directory(*child, listeners);
                    child->scanned = true;
                }
            } else {
                child->is_alias = false;
                child->alias = {};
                // A different creation time means that the folder was replaced by another of the
                // same name. An unchanged subfolder is not scanned again; a recursive request
                // names it by its own path.
                if (was_alias || renamed || child->creation_time != entry.info.creation_time) {
                    child->scanned = false;
                    scan_directory(operation, child->path);
                }
            }
            child->creation_time = entry.info.creation_time;
            if (renamed || was_alias != now_alias) {
                for (file_change_listener* listener : listeners)
                    listener->directory_modified(*child, index);
            }
            merged.push_back(std::move(child));
            ++i;
            ++j;
            continue;
        }

        ++j;
        // Stops new folders only; known ones are still merged. An entry left out gets no node, so
        // it comes up as new again in the next listing of this folder.
        if (table_.size() >= directory_limit_) {
            if (!limit_logged_) {
                limit_logged_ = true;
                log_stream() << "scan: " << root_path_ << " holds more than " << directory_limit_
                             << " directories; not descending any further";
            }
            continue;
        }
        auto child =
            std::make_unique<catalogue_directory>(substring(directory.path.to_string() + "/" + entry.name));
        child->parent = &directory;
        child->flags = entry.info.flags;
        child->identity[0] = entry.info.file_index;
        child->identity[1] = entry.info.volume_serial;
        child->creation_time = entry.info.creation_time;
        // Entered before the scan is requested, because scan_directory and the later apply_listing
        // find the folder through the table.
        enter(*child);
        // Taken before the move empties the pointer; the folder itself stays where it is.
        catalogue_directory& added = *child;
        merged.push_back(std::move(child));
        if (now_alias) {
            added.is_alias = true;
            added.alias = added.arena.copy(substring(alias));
            added.scanned = true;
        } else {
            scan_directory(operation, added.path);
        }
        for (file_change_listener* listener : listeners)
            listener->directory_added(added, index);
    }
    directory.subdirectories = std::move(merged);
}

void catalogue::merge_files(catalogue_directory& directory, catalogue_listing& listing,
                            const std::vector<file_change_listener*>& listeners) {
    // Listeners may look files up while they are told, so the new list is in place before any
    // of them hears about a change.
    enum class change_kind : uint8_t { modified, added, removed };
    // A difference found in the merge, kept until the new list is in place.
    struct change {
        change_kind kind;
        catalogue_file* file;
        int64_t index;
    };
    std::vector<change> changes;
    std::vector<catalogue_file*> old = std::move(directory.files);
    std::vector<catalogue_file*> merged;
    merged.reserve(listing.files.size());
    size_t i = 0;
    size_t j = 0;
    while (i < old.size() || j < listing.files.size()) {
        int32_t order = 0;
        if (i == old.size())
            order = 1;
        else if (j == listing.files.size())
            order = -1;
        else
            order = order_.compare(old[i]->name, listing.files[j].name);
        const int64_t index = static_cast<int64_t>(j);
        if (order < 0) {
            // The file leaves the list but is not freed here, so the pointer remains usable for
            // the callbacks below.
            changes.push_back({change_kind::removed, old[i], index});
            ++i;
            continue;
        }
        const listing_entry& entry = listing.files[j];
        if (order == 0) {
            catalogue_file* file = old[i];
            const bool same_name = file->name == substring(entry.name);
            // Any difference in spelling, flags, size or write time counts as a modification. The
            // object is updated in place, so pointers to it stay good, and an unchanged file
            // causes no call.
            if (!same_name || file->flags != entry.info.flags || file->size != entry.info.size ||
                file->last_write_time != entry.info.last_write_time) {
                if (!same_name)
                    file->name = directory.arena.copy(substring(entry.name));
                file->flags = entry.info.flags;
                file->size = entry.info.size;
                file->last_write_time = entry.info.last_write_time;
                changes.push_back({change_kind::modified, file, index});
            }
            merged.push_back(file);
            ++i;
            ++j;
            continue;
        }
        catalogue_file* file = directory.make_file(substring(entry.name));
        file->flags = entry.info.flags;
        file->size = entry.info.size;
        file->last_write_time = entry.info.last_write_time;
        merged.push_back(file);
        ++j;
        changes.push_back({change_kind::added, file, index});
    }
    directory.files = std::move(merged);
    // Told in merge order. An index refers to the new listing, also for a removed file, where it
    // is the place at which the file would have stood.
    for (const change& item : changes) {
        for (file_change_listener* listener : listeners) {
            if (item.kind == change_kind::modified)
                listener->file_modified(*item.file, item.index);
            else if (item.kind == change_kind::added)
                listener->file_added(*item.file, item.index);
            else
                listener->file_removed(*item.file, item.index);
        }
    }
}

void catalogue::clear_directory(catalogue_directory& directory,
                                const std::vector<file_change_listener*>& listeners) {
    // Moved out first, so the folder shows no subfolders while listeners are told. Every removal
    // is reported at index 0, because each item is the first one left at that moment.
    std::vector<std::unique_ptr<catalogue_directory>> children = std::move(directory.subdirectories);
    directory.subdirectories.clear();
    for (std::unique_ptr<catalogue_directory>& child : children) {
        for (file_change_listener* listener : listeners)
            listener->directory_removed(*child, 0);
        forget_tree(*child);
        retire(std::move(child));
    }
    for (catalogue_file* file : directory.files) {
        for (file_change_listener* listener : listeners)
            listener->file_removed(*file, 0);
    }
    directory.files.clear();
}

// Takes over a folder that has left the tree; apply_listing frees it after end_changes.
void catalogue::retire(std::unique_ptr<catalogue_directory> directory) {
    retired_.push_back(std::move(directory));
}

// Must run while the paths are still those the folders were entered under, since they are the keys
// to erase.
void catalogue::forget_tree(catalogue_directory& directory) {
    table_.erase(directory.path);
    for (std::unique_ptr<catalogue_directory>& child : directory.subdirectories)
        forget_tree(*child);
}

void catalogue::enter(catalogue_directory& directory) {
    table_[directory.path] = &directory;
}

// A change of letter case in a directory's name: the stored paths below it follow, so that files
// are read under the names they have on disk.
void catalogue::rename_tree(catalogue_directory& directory, substring new_path) {
    // Measured before set_path, as the children still carry the old prefix and it has to be cut
    // off at its old length.
    const size_t old_length = directory.path.length();
    // Erased under the old path first; after set_path that key would no longer be at hand.
    table_.erase(directory.path);
    directory.set_path(new_path);
    enter(directory);
    for (std::unique_ptr<catalogue_directory>& child : directory.subdirectories) {
        std::string child_path = new_path.to_string();
        // For /r/Src renamed to /r/src the old length is 6, so the child /r/Src/a contributes "/a"
        // and becomes /r/src/a.
        child_path.append(child->path.begin + old_length, child->path.end);
        rename_tree(*child, child_path);
    }
}
