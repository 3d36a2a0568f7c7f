/*
 * Gathers the directories of one rescan and turns each raw listing into a filtered, sorted
 * catalogue_listing. dir_scanned prepares it on an I/O worker and takes a permit; main_dir_scanned
 * then passes the same listing to the catalogue. The listing lives in the callback object and is
 * only ever appended to, so each directory needs a callback of its own.
 */
#include "ui/resources/catalogue/catalogue_rescan_operation.h"

#include "core/base/log.h"
#include "core/fs/file.h"

#include <algorithm>

catalogue_rescan_operation::catalogue_rescan_operation(
    catalogue& owner_catalogue, std::unique_ptr<catalogue_loaded_callback> loaded_callback,
    int32_t io_priority)
    : owner(owner_catalogue), loaded(std::move(loaded_callback)),
      known(8, path_hash{owner_catalogue.order_}, path_equal{owner_catalogue.order_}), priority(io_priority) {
}

void catalogue_rescan_operation::add_path(substring path) {
    std::string key = path.to_string();
    // The set decides whether the path is new, while the vector keeps the paths in the order they
    // were added.
    if (known.insert(key).second)
        paths.push_back(std::move(key));
}

namespace {

// Sorted by the name order; of names equal under it (they differ only in letter case, which a
// case-sensitive file system allows) the first in byte order stays and the rest are logged.
void sort_and_drop_case_twins(std::vector<listing_entry>& entries, const name_order& order,
                              substring directory) {
    std::sort(entries.begin(), entries.end(), [&order](const listing_entry& a, const listing_entry& b) {
        const int32_t c = order.compare(a.name, b.name);
        // The byte-order tie-break makes the survivor independent of the order the disk reports.
        // Of "Icon.png" and "icon.png" the first stays, as 'I' sorts before 'i'.
        return c != 0 ? c < 0 : a.name < b.name;
    });
    // Survivors are packed to the front: kept is their count, and entries[kept - 1] is the last
    // one. Sorting has put twins side by side, so comparing with that one is enough.
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (kept > 0 && order.compare(entries[kept - 1].name, entries[i].name) == 0) {
            log_stream() << "scan: skipping " << directory.view() << "/" << entries[i].name
                         << ", its name differs from " << entries[kept - 1].name << " only in case";
            continue;
        }
        // Skips moving an entry onto itself, which could lose its strings.
        if (kept != i)
            entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.resize(kept);
}

} // namespace

void catalogue_scan_callback::dir_scanned(substring directory, const std::vector<file_info>& entries) {
    catalogue_rescan_operation& operation = *operation_;
    const catalogue& owner = operation.owner;
    // An empty result can mean an empty folder or one that is gone, so only then is the disk asked
    // again.
    if (entries.empty() && !is_directory(directory.to_string().c_str())) {
        listing_.missing = true;
        operation.permits.acquire();
        return;
    }
    for (const file_info& info : entries) {
        listing_entry entry{info.path.to_string(), info, {}};
        // The path is a view into the scanner's text; the entry keeps its own copy in name, so the
        // view is dropped before it can dangle.
        entry.info.path = {};
        if (info.flags & file_flag_directory) {
            if ((info.flags & file_flag_link) && !owner.follow_links_)
                continue;
            if (file_pattern_filter_matches_dir(operation.folder_filter, info.path, directory))
                listing_.directories.push_back(std::move(entry));
        } else if (file_pattern_filter_matches_path(operation.file_filter, info.path, directory)) {
            listing_.files.push_back(std::move(entry));
        }
    }
    sort_and_drop_case_twins(listing_.directories, owner.order_, directory);
    sort_and_drop_case_twins(listing_.files, owner.order_, directory);
    // Links are resolved after the twins are dropped, so no skipped entry costs a disk access. A
    // link that cannot be resolved stays in the listing with an empty target.
    for (listing_entry& entry : listing_.directories) {
        if (entry.info.flags & file_flag_link) {
            if (!resolve_real_path(directory.to_string() + "/" + entry.name, entry.target))
                entry.target.clear();
        }
    }
    // Blocks the worker while no permit is left, which limits how many prepared listings pile up.
    // The missing-folder exit above takes one too, so each listing accounts for exactly one
    // permit.
    operation.permits.acquire();
}

void catalogue_scan_callback::main_dir_scanned(substring directory, const std::vector<file_info>&) {
    operation_->owner.apply_listing(*operation_, directory, listing_);
}
