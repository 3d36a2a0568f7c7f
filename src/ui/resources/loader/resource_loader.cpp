/*
 * Joins several volumes into one tree of resource paths. A call on a path goes through route,
 * which cuts off the mount prefix and asks the volumes from the last mounted to the first until
 * one succeeds. setup_volumes exchanges the mounts and starts loading the new ones; a shared
 * counter tells when the last has finished and then runs the scanned callback. Reads also consult
 * the start-up cache, and use an entry only if it matches what stat says now. Changes leave
 * through the notify methods, in batches.
 */
#include "ui/resources/loader/resource_loader.h"

#include "core/concurrency/io_request.h"
#include "core/concurrency/io_scheduler.h"
#include "core/fs/async_file_system.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "ui/resources/cache/startup_cache.h"
#include "ui/resources/catalogue/catalogue.h"
#include "ui/resources/loader/catalogue_resource_volume.h"
#include "ui/resources/loader/resource_change_listener.h"
#include "ui/resources/volumes/zip_catalogue_load_request.h"
#include "ui/resources/volumes/zip_catalogue_resource_volume.h"

#include <algorithm>

// Counts the volumes of one setup_volumes that are still loading, plus one for the setup itself.
// A loader destroyed first detaches it: the volumes still loading then end silently.
struct volume_scan_counter {
    int32_t count = 1;
    std::unique_ptr<resources_scanned_callback> scanned;
    resource_loader* loader = nullptr;

    // The loader forgets the counter before the callback runs, so even a callback that destroys
    // the loader leaves nothing pointing here. The counter deletes itself last, and whoever gave
    // up the final count must not touch it again.
    void release() {
        if (--count > 0)
            return;
        if (loader) {
            loader->forget_counter(this);
            if (scanned)
                scanned->resources_scanned(*loader);
        }
        delete this;
    }
};

void resource_loader::forget_counter(volume_scan_counter* counter) {
    counters_.erase(std::remove(counters_.begin(), counters_.end(), counter), counters_.end());
}

namespace {

class catalogue_loaded_helper final : public catalogue_loaded_callback {
public:
    explicit catalogue_loaded_helper(volume_scan_counter* counter) : counter_(counter) {}
    void catalogue_loaded(catalogue&) override { counter_->release(); }

private:
    volume_scan_counter* counter_;
};

// The path must start with the prefix, which route checks first. With the prefix "Packages/",
// "Packages/User/a.txt" becomes "User/a.txt", pointing into the same characters.
substring without_prefix(substring path, const std::string& prefix) {
    return substring(path.begin + prefix.size(), path.end);
}

// Drops the closing '/', so "Packages/" gives "Packages". The empty prefix is handled apart
// because its size less one would wrap round to a huge length.
substring mount_name(const std::string& prefix) {
    return substring(prefix.data(), prefix.empty() ? 0 : prefix.size() - 1);
}

// What a read that every mount failed says: the failure of the highest-priority mount that had
// something of that path, since the others not having it says nothing about what is there.
read_failure more_telling(read_failure kept, read_failure next) {
    return kept == read_failure::not_found ? next : kept;
}

// Tries the mounts a path falls under until one succeeds, the highest priority first.
template <class Try>
bool route(const std::vector<volume_mount>& mounts, substring path, Try attempt) {
    // Mounts are stored from lowest to highest priority, hence the backward walk. An attempt that
    // returns false hands the path on to the next mount below.
    for (auto at = mounts.rbegin(); at != mounts.rend(); ++at) {
        if (path.starts_with(substring(at->prefix)) && attempt(*at, without_prefix(path, at->prefix)))
            return true;
    }
    return false;
}

// Lives until the caller's callback has had its finished phase; tries the mounts in turn.
class read_file_async_operation {
public:
    read_file_async_operation(substring path, std::unique_ptr<read_file_callback> callback, uint64_t limit,
                              int64_t last_write_time, std::vector<volume_mount> mounts)
        : next_(mounts.size()), callback_(std::move(callback)), limit_(limit),
          last_write_time_(last_write_time), path_(path.to_string()), mounts_(std::move(mounts)) {}

    void try_next();

private:
    // Stands between a volume and the caller's callback: it puts the full resource path back in
    // place of the volume's own and holds back failures, so the caller hears of one only when no
    // mount is left.
    class proxy_callback final : public read_file_callback {
    public:
        explicit proxy_callback(read_file_async_operation* operation) : operation_(operation) {}
        void file_read(substring, const char* data, uint64_t size) override {
            if (data)
                operation_->callback_->file_read(operation_->path_, data, size);
        }
        void main_file_read(substring, const char* data, uint64_t size) override {
            // A null pointer marks the failure, not a size of zero. try_next may delete the
            // operation, so nothing of it is used afterwards.
            if (!data) {
                operation_->note_failure(failure());
                operation_->try_next();
                return;
            }
            operation_->finish(data, size);
        }

    private:
        read_file_async_operation* operation_;
    };

    void note_failure(read_failure failure) { failure_ = more_telling(failure_, failure); }

    // Stored with the write time taken before the read began, so a file changed during the read is
    // not recorded under its newer time. Zero means no time was taken and nothing is stored. The
    // caller gets the bytes first; the operation ends here.
    void finish(const char* data, uint64_t size) {
        callback_->main_file_read(path_, data, size);
        if (last_write_time_ != 0)
            startup_cache_store(path_, data, size, last_write_time_, static_cast<int64_t>(size));
        delete this;
    }

    size_t next_;
    std::unique_ptr<read_file_callback> callback_;
    uint64_t limit_;
    int64_t last_write_time_;
    std::string path_;
    // A copy, whose references keep the volumes alive while the read runs, even if setup_volumes
    // replaces the loader's mounts meanwhile.
    std::vector<volume_mount> mounts_;
    read_failure failure_ = read_failure::not_found;
};

void read_file_async_operation::try_next() {
    for (;;) {
        // No mount is left. The failure is set before either phase so that both can ask for it,
        // and both then get a null pointer. Where no prefix fits the path at all, this happens
        // before read_file_async returns.
        if (next_ == 0) {
            callback_->set_failure(failure_);
            callback_->file_read(path_, nullptr, 0);
            callback_->main_file_read(path_, nullptr, 0);
            delete this;
            return;
        }
        --next_;
        const volume_mount& mount = mounts_[next_];
        if (!substring(path_).starts_with(substring(mount.prefix)))
            continue;
        mount.volume->read_file_async(without_prefix(path_, mount.prefix),
                                      std::make_unique<proxy_callback>(this), limit_);
        // Leaves without touching a member: the answer may already have come during the call and
        // deleted this operation.
        return;
    }
}

// Hands a start-up cache entry to a read's callback in the usual two phases, without touching a
// volume.
class cached_read_file_request final : public basic_io_request {
public:
    cached_read_file_request(substring path, SP<file_data> entry,
                             std::unique_ptr<read_file_callback> callback)
        : path_(path.to_string()), entry_(std::move(entry)), callback_(std::move(callback)) {}

    void io_phase(io_worker_context&) override {
        callback_->file_read(path_, entry_->content.data(), entry_->content.size());
    }
    void main_phase() override {
        callback_->main_file_read(path_, entry_->content.data(), entry_->content.size());
        callback_.reset();
    }

private:
    std::string path_;
    // Holds the entry so that its bytes stay valid through both phases, whatever the cache does in
    // between.
    SP<file_data> entry_;
    std::unique_ptr<read_file_callback> callback_;
};

} // namespace

resource_loader::resource_loader(async_file_system& file_system, order_function order_for_path,
                                 std::string archive_extension)
    : file_system_(file_system), order_for_path_(order_for_path),
      archive_extension_(std::move(archive_extension)) {}

resource_loader::~resource_loader() {
    // The counters are not deleted here: the loads still running hold counts on them, and the last
    // one to end deletes its counter without a callback.
    for (volume_scan_counter* counter : counters_)
        counter->loader = nullptr;
    for (volume_mount& mount : mounts_) {
        if (auto* volume = dynamic_cast<catalogue_resource_volume*>(mount.volume.get()))
            volume->detach_loader();
    }
    // The owned listeners go after the list is empty, so none of them sees a half-cleared list.
    std::vector<registered_listener> listeners = std::move(listeners_);
    listeners_.clear();
    listeners.clear();
    mounts_.clear();
}

// Mounting -----------------------------------------------------------------------------------------

void resource_loader::setup_volumes(const std::vector<volume_spec>& specs,
                                    std::unique_ptr<resources_scanned_callback> scanned) {
    std::vector<volume_mount> old = std::move(mounts_);
    mounts_.clear();
    mounts_.reserve(specs.size());
    auto* counter = new volume_scan_counter{1, std::move(scanned), this};
    counters_.push_back(counter);
    for (const volume_spec& spec : specs) {
        auto kept =
            std::find_if(old.begin(), old.end(), [&](const volume_mount& m) { return m.path == spec.path; });
        if (kept != old.end()) {
            mounts_.push_back(std::move(*kept));
            // Taken from old, so the loop at the end does not unmount it. A second spec with the
            // same path no longer finds it and gets a volume of its own.
            old.erase(kept);
            continue;
        }
        // Counted before the load starts, so that its release has a count to take off.
        ++counter->count;
        // An empty extension switches archives off; without the test it would fit the end of any
        // path.
        const bool archive =
            !archive_extension_.empty() && substring(spec.path).ends_with(archive_extension_);
        if (archive) {
            // Empty until its index is installed; its files are announced then.
            SP<zip_catalogue_resource_volume> volume(
                new zip_catalogue_resource_volume(file_system_.scheduler()));
            mounts_.push_back({spec.prefix, spec.path, volume});
            // The prefix is copied because specs may be gone when this runs. The files are
            // announced before the release, so listeners hear of them before the scanned callback
            // runs.
            auto announce = [counter, prefix = spec.prefix](zip_catalogue_resource_volume& loaded) {
                if (counter->loader)
                    counter->loader->announce_archive(&loaded, prefix);
                counter->release();
            };
            file_system_.scheduler().enqueue(
                SP<io_request>(new zip_catalogue_load_request(spec.path, order_for_path_(spec.path).compare,
                                                              spec.file_filter, volume, std::move(announce))),
                0);
            continue;
        }
        SP<catalogue> mirror(new catalogue(
            file_system_, spec.path, spec.file_filter, anchor_path_patterns(folder_filter_, spec.path), true,
            order_for_path_(spec.path), std::make_unique<catalogue_loaded_helper>(counter), 0));
        SP<resource_volume> volume(
            new catalogue_resource_volume(mirror, file_system_, *this, mount_name(spec.prefix)));
        mounts_.push_back({spec.prefix, spec.path, volume});
    }
    // Done once the new list is complete, so that unmount can tell a file that is gone from one
    // another mount still has.
    for (volume_mount& mount : old)
        unmount(mount);
    // Gives up the setup's own count. With no new volume this is the last one, and the callback
    // runs before setup_volumes returns.
    counter->release();
}

void resource_loader::announce_archive(resource_volume* volume, const std::string& prefix) {
    // Unmounted while it loaded: its removal was nobody's news either.
    if (std::none_of(mounts_.begin(), mounts_.end(),
                     [volume](const volume_mount& mount) { return mount.volume.get() == volume; }))
        return;
    memory_arena arena(4096, 65536);
    std::vector<file_info> files;
    resource_index_map index;
    volume->list_files(make_file_pattern(""), mount_name(prefix), index, files, arena);
    notify_begin_changes();
    for (const file_info& file : files) {
        // The volume itself is left out of the question, or its own files would be found in it and
        // reported modified. A path that another mount has too is modified; one that only the
        // archive has is added.
        if (exists(file.path, volume))
            notify_file_modified(file.path);
        else
            notify_file_added(file.path);
    }
    notify_end_changes();
}

// Expects a mount already taken out of mounts_, so exists asks only those that remain: a file also
// held by one of them is reported modified, any other removed.
void resource_loader::unmount(volume_mount& mount) {
    memory_arena arena(4096, 65536);
    std::vector<file_info> files;
    resource_index_map index;
    mount.volume->list_files(make_file_pattern(""), mount_name(mount.prefix), index, files, arena);
    notify_begin_changes();
    for (const file_info& file : files) {
        if (exists(file.path))
            notify_file_modified(file.path);
        else
            notify_file_removed(file.path);
    }
    notify_end_changes();
    // A running read may keep the volume alive: what its folder does from now on is nobody's news.
    if (auto* volume = dynamic_cast<catalogue_resource_volume*>(mount.volume.get()))
        volume->detach_loader();
    mount.volume = nullptr;
}

void resource_loader::set_folder_filter(const file_pattern_filter& filter) {
    // Kept for volumes mounted later, to which setup_volumes passes it.
    folder_filter_ = filter;
    for (volume_mount& mount : mounts_)
        mount.volume->set_folder_filter(folder_filter_);
}

// Single files ---------------------------------------------------------------------------------------

bool resource_loader::read_file(substring path, inline_buffer& out, uint64_t limit) {
    return try_read_file(path, out, limit) == read_failure::none;
}

read_failure resource_loader::try_read_file(substring path, inline_buffer& out, uint64_t limit) {
    SP<file_data> entry;
    if (startup_cache_lookup(path, entry) && entry->content.size() <= limit) {
        file_info info;
        if (stat(path, info) && entry->matches(info.size, info.last_write_time)) {
            entry->hits.fetch_add(1, std::memory_order_relaxed);
            out.append(entry->content.data(), entry->content.size());
            return read_failure::none;
        }
    }
    // out may hold bytes from before. If it had 10 and the file adds 5, only the bytes from 10 to
    // 14 go into the cache.
    const size_t start = out.size();
    read_failure failure = read_failure::not_found;
    const bool read = route(mounts_, path, [&](const volume_mount& mount, substring volume_path) {
        const read_failure attempt = mount.volume->read_file(volume_path, out, limit);
        failure = more_telling(failure, attempt);
        return attempt == read_failure::none;
    });
    if (!read)
        return failure;
    file_info info;
    if (stat(path, info))
        startup_cache_store(path, out.data() + start, out.size() - start, info.last_write_time, info.size);
    return read_failure::none;
}

void resource_loader::read_file_async(substring path, std::unique_ptr<read_file_callback> callback,
                                      uint64_t limit) {
    // Stays zero unless the cache is recording this path and stat finds it. With zero the lookup
    // below is skipped and finish stores nothing.
    int64_t last_write_time = 0;
    file_info info;
    if (startup_cache_is_recording(path) && stat(path, info))
        last_write_time = info.last_write_time;
    SP<file_data> entry;
    if (last_write_time != 0 && startup_cache_lookup(path, entry) && entry->content.size() <= limit &&
        entry->matches(info.size, last_write_time)) {
        entry->hits.fetch_add(1, std::memory_order_relaxed);
        file_system_.scheduler().enqueue(
            SP<io_request>(new cached_read_file_request(path, entry, std::move(callback))), 0);
        return;
    }
    (new read_file_async_operation(path, std::move(callback), limit, last_write_time, mounts_))->try_next();
}

bool resource_loader::stat(substring path, file_info& out) {
    return route(mounts_, path, [&](const volume_mount& mount, substring volume_path) {
        return mount.volume->stat(volume_path, out);
    });
}

// The excluded volume counts as not having the path, so the search goes on to the mounts below it.
bool resource_loader::exists(substring path, const resource_volume* excluded) {
    return route(mounts_, path, [&](const volume_mount& mount, substring volume_path) {
        return mount.volume.get() != excluded && mount.volume->exists(volume_path);
    });
}

bool resource_loader::write_file(substring path, const void* data, uint64_t size, uint32_t flags) {
    const bool written = route(mounts_, path, [&](const volume_mount& mount, substring volume_path) {
        return mount.volume->write_file(volume_path, data, size, flags);
    });
    if (written && startup_cache_is_recording(path)) {
        // The new time and size come from the disk, because the mount's stat may still answer with
        // what it knew before the write.
        inline_buffer real;
        file_info info;
        if (real_path(path, real) && stat_path(real.c_str(), info))
            startup_cache_store(path, static_cast<const char*>(data), size, info.last_write_time, info.size);
    }
    return written;
}

// Two passes, since a mount may name a place for a file it does not have. With folder A below B
// under one prefix and x.txt only in A, the first pass finds A's file and not the unused place in
// B; the second serves files that exist nowhere yet.
bool resource_loader::real_path(substring path, inline_buffer& out) {
    file_info info;
    if (route(mounts_, path, [&](const volume_mount& mount, substring volume_path) {
            return mount.volume->stat(volume_path, info) && mount.volume->real_path(volume_path, out);
        }))
        return true;
    return route(mounts_, path, [&](const volume_mount& mount, substring volume_path) {
        return mount.volume->real_path(volume_path, out);
    });
}

bool resource_loader::create_directory(substring path, bool recursive) {
    return route(mounts_, path, [&](const volume_mount& mount, substring volume_path) {
        return mount.volume->create_directory(volume_path, recursive);
    });
}

// Listings -------------------------------------------------------------------------------------------

void resource_loader::find_resources(substring pattern, std::vector<file_info>& out, memory_arena& arena) {
    const file_pattern compiled = make_file_pattern(pattern);
    // Shared by the mounts, which is how a later one finds the entry an earlier one made for the
    // same path.
    resource_index_map index;
    for (volume_mount& mount : mounts_)
        mount.volume->list_files(compiled, mount_name(mount.prefix), index, out, arena);
}

// Listeners ------------------------------------------------------------------------------------------

void resource_loader::add_change_listener(void* owner, std::unique_ptr<resource_change_listener> listener) {
    resource_change_listener* pointer = listener.get();
    listeners_.push_back({owner, pointer, std::move(listener)});
}

void resource_loader::add_change_listener(void* owner, resource_change_listener& listener) {
    listeners_.push_back({owner, &listener, nullptr});
}

void resource_loader::add_coalesced_listener(void* owner, substring pattern, std::function<void()> callback) {
    add_change_listener(owner, std::make_unique<coalesced_change_listener>(pattern, std::move(callback)));
}

void resource_loader::remove_change_listener(void* owner) {
    // Unregistered first, deleted after: a listener's destructor may call back into the loader.
    std::vector<std::unique_ptr<resource_change_listener>> removed;
    // Entries without an owned listener are only unregistered. The collected ones die when removed
    // goes out of scope, after the erase below.
    for (registered_listener& entry : listeners_) {
        if (entry.owner == owner && entry.owned)
            removed.push_back(std::move(entry.owned));
    }
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(),
                       [owner](const registered_listener& entry) { return entry.owner == owner; }),
        listeners_.end());
}

void resource_loader::remove_change_listeners(void* owner) {
    remove_change_listener(owner);
}

// The notify methods walk this copy because a listener may register another while it is called,
// which could move the storage of listeners_. One added that way is reached from the next
// notification on.
std::vector<resource_change_listener*> resource_loader::listener_snapshot() const {
    std::vector<resource_change_listener*> listeners;
    listeners.reserve(listeners_.size());
    for (const registered_listener& entry : listeners_)
        listeners.push_back(entry.listener);
    return listeners;
}

// Passed straight on with no count kept, so whoever begins a batch must also end it: a coalesced
// listener calls back only at the end.
void resource_loader::notify_begin_changes() {
    for (resource_change_listener* listener : listener_snapshot())
        listener->begin_changes();
}

void resource_loader::notify_end_changes() {
    for (resource_change_listener* listener : listener_snapshot())
        listener->end_changes();
}

void resource_loader::notify_file_modified(substring path) {
    for (resource_change_listener* listener : listener_snapshot())
        listener->file_modified(path);
}

void resource_loader::notify_file_added(substring path) {
    for (resource_change_listener* listener : listener_snapshot())
        listener->file_added(path);
}

void resource_loader::notify_file_removed(substring path) {
    for (resource_change_listener* listener : listener_snapshot())
        listener->file_removed(path);
}
