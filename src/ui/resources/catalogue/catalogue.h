// An in-memory mirror of one directory tree: lookups, listings and existence tests answered without
// touching the disk, kept current by a recursive watch and by rescans of single directories, every
// difference reported to listeners. Main thread only, except the listings read on I/O workers.
#pragma once

#include "core/fs/file_pattern.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "ui/resources/catalogue/catalogue_directory.h"
#include "ui/resources/catalogue/name_order.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class async_file_system;
class catalogue;
struct catalogue_rescan_operation;
struct catalogue_listing;
struct px_watch_t;

// Indexes are positions in the new listing of the scanned directory; -1 for a directory whose
// repeated-ancestor state changed.
// A listener interface: a scan reports a sequence of related changes to one receiver.
class file_change_listener {
public:
    virtual ~file_change_listener() = default;
    virtual void begin_changes() = 0;
    virtual void end_changes() = 0;
    virtual void file_modified(const catalogue_file& file, int64_t index) = 0;
    virtual void file_added(const catalogue_file& file, int64_t index) = 0;
    virtual void file_removed(const catalogue_file& file, int64_t index) = 0;
    virtual void directory_modified(const catalogue_directory& directory, int64_t index) = 0;
    virtual void directory_added(const catalogue_directory& directory, int64_t index) = 0;
    virtual void directory_removed(const catalogue_directory& directory, int64_t index) = 0;
};

// A listener interface: the end of the load and each scanned directory are related notices.
class catalogue_loaded_callback {
public:
    virtual ~catalogue_loaded_callback() = default;
    // Every directory asked for (and every new one found below them) has been listed and applied.
    virtual void catalogue_loaded(catalogue& owner) = 0;
    virtual void directory_scanned(catalogue_directory&) {}
};

class catalogue final : public ref_counted {
public:
    // Far more directories than any package folder holds; a link that leads to a huge tree stops
    // here.
    static constexpr size_t default_directory_limit = 100000;

    // Starts the watch and the stat of the root; the first scan follows and ends with loaded.
    catalogue(async_file_system& file_system, substring root, file_pattern_filter file_filter,
              file_pattern_filter folder_filter, bool follow_links, name_order order,
              std::unique_ptr<catalogue_loaded_callback> loaded, int32_t priority);

    catalogue_directory* find_directory(substring full_path) const;
    // The directory part ignores case as the name order does; the name compares byte for byte.
    catalogue_file* find_file(substring full_path) const;
    // Each directory's files before its subdirectories, depth first.
    void list_files(const file_pattern& pattern, std::vector<const catalogue_file*>& out) const;
    std::string full_path(substring volume_path) const;
    const std::string& root_path() const { return root_path_; }
    const catalogue_directory& root() const { return *root_; }
    size_t directory_count() const { return table_.size(); }

    void set_folder_filter(const file_pattern_filter& filter);
    void rescan();
    void schedule_scan(substring path, bool recursive, std::unique_ptr<catalogue_loaded_callback> loaded);
    bool busy() const { return busy_; }

    void add_listener(file_change_listener* listener);
    void remove_listener(file_change_listener* listener);

    // Lowers the directory cap (tests).
    void set_directory_limit(size_t limit) { directory_limit_ = limit; }

private:
    friend struct catalogue_rescan_operation;
    friend class catalogue_scan_callback;
    friend class catalogue_root_stat_callback;

    struct table_hash {
        name_order order;
        size_t operator()(substring key) const { return order.hash(key); }
    };
    struct table_equal {
        name_order order;
        bool operator()(substring a, substring b) const { return order.compare(a, b) == 0; }
    };
    using directory_table = std::unordered_map<substring, catalogue_directory*, table_hash, table_equal>;

    ~catalogue() override;

    static void watch_callback(const char* path, int kind, void* user_data);
    void on_watch(substring path, bool recursive);
    void root_stat_done(bool found, uint64_t index, uint64_t serial);
    void normalise_filter(file_pattern_filter& filter) const;
    void build_watch_filter();

    void start(catalogue_rescan_operation* operation);
    void scan_directory(catalogue_rescan_operation& operation, substring path);
    void apply_listing(catalogue_rescan_operation& operation, substring path, catalogue_listing& listing);
    void directory_done(catalogue_rescan_operation* operation, catalogue_directory* directory);

    bool find_repeated_ancestor(catalogue_directory& directory, const catalogue_listing& listing,
                                const std::vector<file_change_listener*>& listeners);
    void merge_subdirectories(catalogue_rescan_operation& operation, catalogue_directory& directory,
                              catalogue_listing& listing,
                              const std::vector<file_change_listener*>& listeners);
    void merge_files(catalogue_directory& directory, catalogue_listing& listing,
                     const std::vector<file_change_listener*>& listeners);
    void clear_directory(catalogue_directory& directory, const std::vector<file_change_listener*>& listeners);
    void retire(std::unique_ptr<catalogue_directory> directory);
    void forget_tree(catalogue_directory& directory);
    void enter(catalogue_directory& directory);
    void rename_tree(catalogue_directory& directory, substring new_path);
    bool alias_of(substring target, std::string& alias) const;

    async_file_system& file_system_;
    std::string root_path_;
    // The root with links resolved, for telling links inside the tree from links out of it.
    std::string real_root_;
    std::unique_ptr<catalogue_directory> root_;
    name_order order_;
    directory_table table_;
    px_watch_t* watch_ = nullptr;
    int32_t priority_;
    bool follow_links_;
    std::vector<file_change_listener*> listeners_;
    file_pattern_filter file_filter_;
    file_pattern_filter folder_filter_;
    file_pattern_filter watch_filter_;
    std::deque<catalogue_rescan_operation*> waiting_;
    catalogue_rescan_operation* current_ = nullptr;
    bool busy_ = true;
    // Carried by the first scan, started when the root's stat is in.
    std::unique_ptr<catalogue_loaded_callback> pending_loaded_;
    size_t directory_limit_ = default_directory_limit;
    bool limit_logged_ = false;
    // Directories taken out of the mirror while a listing is applied; freed once it is.
    std::vector<std::unique_ptr<catalogue_directory>> retired_;
};
