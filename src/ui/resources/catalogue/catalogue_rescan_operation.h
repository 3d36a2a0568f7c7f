// One rescan of a catalogue: the directories to list, the listings on their way to the main
// thread, and who is told when all of them are applied.
#pragma once

#include "core/fs/async_file_system.h"
#include "core/fs/file_pattern.h"
#include "ui/resources/catalogue/catalogue.h"
#include "ui/resources/catalogue/catalogue_listing.h"

#include <semaphore>
#include <string>
#include <unordered_set>
#include <vector>

struct catalogue_rescan_operation {
    // At most this many listings wait for the main thread.
    static constexpr int waiting_listings = 100;

    catalogue_rescan_operation(catalogue& owner, std::unique_ptr<catalogue_loaded_callback> loaded,
                               int32_t priority);
    // Ignored when the path is already there (compared under the name order).
    void add_path(substring path);

    struct path_hash {
        name_order order;
        size_t operator()(const std::string& key) const { return order.hash(key); }
    };
    struct path_equal {
        name_order order;
        bool operator()(const std::string& a, const std::string& b) const { return order.compare(a, b) == 0; }
    };

    catalogue& owner;
    std::unique_ptr<catalogue_loaded_callback> loaded;
    // Copied when the operation starts; the workers read only these and the name order.
    file_pattern_filter file_filter;
    file_pattern_filter folder_filter;
    std::vector<std::string> paths;
    std::unordered_set<std::string, path_hash, path_equal> known;
    int64_t pending = 0;
    std::counting_semaphore<> permits{waiting_listings};
    int32_t priority;
};

class catalogue_scan_callback final : public scan_single_dir_callback {
public:
    explicit catalogue_scan_callback(catalogue_rescan_operation* operation) : operation_(operation) {}
    void dir_scanned(substring directory, const std::vector<file_info>& entries) override;
    void main_dir_scanned(substring directory, const std::vector<file_info>& entries) override;

private:
    catalogue_rescan_operation* operation_;
    catalogue_listing listing_;
};
