// One name space of resource files over mounted folders and archives. Single-file operations go to
// the mounts from the last (highest priority) to the first; listings merge all of them; changes
// inside the volumes reach the registered listeners in batches. Main thread only.
#pragma once

#include "core/fs/file.h"
#include "core/fs/file_pattern.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "ui/resources/catalogue/name_order.h"
#include "ui/resources/volumes/resource_volume.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class async_file_system;
class inline_buffer;
class memory_arena;
class read_file_callback;
class resource_change_listener;
class resource_loader;

struct volume_spec {
    // Ends with '/', e.g. "Packages/".
    std::string prefix;
    // A folder, or an archive when it ends with the loader's archive extension.
    std::string path;
    // Empty: every file.
    file_pattern_filter file_filter;
};

struct volume_mount {
    std::string prefix;
    std::string path;
    SP<resource_volume> volume;
};

// A listener interface, implemented by the steps of the application's start-up.
class resources_scanned_callback {
public:
    virtual ~resources_scanned_callback() = default;
    virtual void resources_scanned(resource_loader& loader) = 0;
};

class resource_loader {
public:
    // A plain function: a fixed ordering rule with no state of its own.
    using order_function = name_order (*)(substring source_path);

    resource_loader(async_file_system& file_system, order_function order_for_path,
                    std::string archive_extension);
    // Deletes the listeners still registered, then releases the mounts.
    ~resource_loader();
    resource_loader(const resource_loader&) = delete;
    resource_loader& operator=(const resource_loader&) = delete;

    // Replaces the mounts: a source path mounted before keeps its volume silently, new ones start
    // loading, vanished ones are reported removed (or modified where another volume has the path).
    // The callback runs once every new volume has loaded; at once when there is none.
    void setup_volumes(const std::vector<volume_spec>& specs,
                       std::unique_ptr<resources_scanned_callback> scanned);

    bool read_file(substring path, inline_buffer& out, uint64_t limit);
    // The same, saying why nothing was read: the failure of the highest-priority mount that has
    // something of that path (a folder of the name counts), not_found when none has.
    read_failure try_read_file(substring path, inline_buffer& out, uint64_t limit);
    // Both phases get no bytes when no mount can read the file, and the callback's failure is set
    // as try_read_file would say it.
    void read_file_async(substring path, std::unique_ptr<read_file_callback> callback, uint64_t limit);
    bool stat(substring path, file_info& out);
    bool exists(substring path, const resource_volume* excluded = nullptr);
    bool write_file(substring path, const void* data, uint64_t size, uint32_t flags);
    // The file behind the path, or where a new file of that path would go.
    bool real_path(substring path, inline_buffer& out);
    bool create_directory(substring path, bool recursive);

    // Each resource path once: at the position of the lowest-priority volume that has it, with
    // the stats of the highest.
    void find_resources(substring pattern, std::vector<file_info>& out, memory_arena& arena);
    // The layered load order of one file name: package by package, each file followed by its
    // platform variant, the user's own file last.
    void find_resource(substring name, bool keep_user_variants, std::vector<file_info>& out,
                       memory_arena& arena);

    void set_folder_filter(const file_pattern_filter& filter);
    const file_pattern_filter& folder_filter() const { return folder_filter_; }

    // The loader owns the listener from now on.
    void add_change_listener(void* owner, std::unique_ptr<resource_change_listener> listener);
    // An owner that is its own listener: the loader only points at it, and the owner removes it
    // before it goes.
    void add_change_listener(void* owner, resource_change_listener& listener);
    // A coalesced listener adapts the callback to the listener list; the loader owns it.
    void add_coalesced_listener(void* owner, substring pattern, std::function<void()> callback);
    // Unregisters every listener of the owner; the ones the loader owns are deleted, the others
    // are left alone (for an owner that is its own listener).
    void remove_change_listener(void* owner);
    // The same: unregisters, and deletes what the loader owns.
    void remove_change_listeners(void* owner);

    // What the volumes report, passed to every listener in registration order.
    void notify_begin_changes();
    void notify_end_changes();
    void notify_file_modified(substring path);
    void notify_file_added(substring path);
    void notify_file_removed(substring path);

    const std::vector<volume_mount>& mounts() const { return mounts_; }
    void forget_counter(struct volume_scan_counter* counter);
    // Reports every file of an archive that finished loading, when it is still mounted.
    void announce_archive(resource_volume* volume, const std::string& prefix);
    async_file_system& file_system() { return file_system_; }

private:
    struct registered_listener {
        void* owner;
        resource_change_listener* listener;
        // Set when the loader owns the listener.
        std::unique_ptr<resource_change_listener> owned;
    };

    void unmount(volume_mount& mount);
    std::vector<resource_change_listener*> listener_snapshot() const;

    async_file_system& file_system_;
    order_function order_for_path_;
    std::string archive_extension_;
    file_pattern_filter folder_filter_;
    std::vector<volume_mount> mounts_;
    std::vector<registered_listener> listeners_;
    // Mounts still loading; detached when the loader goes first.
    std::vector<struct volume_scan_counter*> counters_;
};
