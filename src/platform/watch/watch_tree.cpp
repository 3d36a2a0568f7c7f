// Watched trees: the walk, event handling, coalescing, bursts, existence checks and polling.
#include "platform/watch/watch_tree.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include "core/base/log.h"
#include "core/fs/file.h"
#include "platform/px_timeouts.h"
#include "platform/state/platform_state.h"
#include "platform/watch/notify_ops.h"
#include "platform/watch/watch_records.h"

namespace {

// Changes of one batch are reported together this long after the first.
constexpr int flush_delay_ms = 100;
// More events than this in one burst ask for a rescan of the whole tree instead...
constexpr int burst_threshold = 100;
// ...this long after the burst passed it, once no event came within the burst gap.
constexpr int burst_rescan_delay_ms = 2500;
// A longer pause between events ends a burst.
constexpr int burst_gap_ms = 500;
// After a removal, whether the watched root itself is gone.
constexpr int existence_check_delay_ms = 500;
// Subtrees that could not be watched are reported for a full rescan this often.
constexpr int watch_poll_interval_ms = 10000;

std::string join(const std::string& base, const std::string& relative) {
    if (relative.empty())
        return base;
    if (base.empty())
        return relative;
    return base.back() == '/' ? base + relative : base + "/" + relative;
}

bool below(const std::string& path, const std::string& ancestor) {
    return path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 &&
           path[ancestor.size()] == '/';
}

void flush(const SP<px_watch_t>& watch) {
    std::set<std::string> paths;
    paths.swap(watch->pending_paths);
    for (const std::string& path : paths) {
        // The client may stop the watch from inside its callback.
        if (!watch->callback)
            break;
        watch->callback(path.c_str(), px_watch_changed, watch->user_data);
    }
}

// Queues the directory for the next flush.
void report(watch_dir& record, const std::string& relative) {
    px_watch_t& watch = *record.owner;
    if (!watch.callback)
        return;
    if (watch.pending_paths.empty())
        px_set_timeout([held = SP<px_watch_t>(&watch)] { flush(held); }, flush_delay_ms);
    watch.pending_paths.insert(join(record.root_path, relative));
}

// A report of its own, outside the batches (rescans).
void report_now(px_watch_t& watch, const std::string& path) {
    px_set_timeout(
        [held = SP<px_watch_t>(&watch), path] {
            if (held->callback)
                held->callback(path.c_str(), px_watch_rescan, held->user_data);
        },
        0);
}

void poll(const SP<px_watch_t>& watch) {
    watch->poll_scheduled = false;
    if (!watch->callback)
        return;
    std::vector<std::string> paths;
    for (const SP<watch_dir>& record : watch->dirs) {
        if (!record->open)
            continue;
        std::erase_if(record->polled, [&](const std::string& relative) {
            return !is_directory(join(record->real_path, relative).c_str());
        });
        for (const std::string& relative : record->polled)
            paths.push_back(join(record->root_path, relative));
    }
    if (paths.empty())
        return;
    for (const std::string& path : paths) {
        if (!watch->callback)
            return;
        watch->callback(path.c_str(), px_watch_rescan, watch->user_data);
    }
    watch->poll_scheduled = true;
    px_set_timeout([watch] { poll(watch); }, watch_poll_interval_ms);
}

// The watch limit (the system's or our own cap) was reached at the folder relative: it is polled.
// The first time the whole root is reported; later only a new folder (report_new) on its own.
void fall_back_to_polling(watch_dir& record, const std::string& relative, bool by_cap, bool report_new) {
    px_watch_t& watch = *record.owner;
    if (!watch.limit_logged) {
        watch.limit_logged = true;
        if (by_cap)
            log_stream() << "filesystem notifications: watch limit of " << watch_directory_cap()
                         << " directories reached listening to " << record.root_path << "; polling instead";
        else
            log_stream()
                << "filesystem notifications: inotify watch limit reached (fs.inotify.max_user_watches) "
                   "listening to "
                << record.root_path << "; polling instead";
    }
    const bool added = record.polled.insert(relative).second;
    if (!record.limit_reported) {
        record.limit_reported = true;
        report_now(watch, record.root_path);
    } else if (added && report_new) {
        report_now(watch, join(record.root_path, relative));
    }
    if (!watch.poll_scheduled) {
        watch.poll_scheduled = true;
        px_set_timeout([held = SP<px_watch_t>(&watch)] { poll(held); }, watch_poll_interval_ms);
    }
}

void forget_subdir(watch_dir& record, std::map<std::string, watched_subdir>::iterator entry) {
    record.owner->seen.erase({entry->second.device, entry->second.inode});
    --record.owner->directory_count;
    record.subdirs.erase(entry);
}

// The directory at relative left the tree (deleted or moved out): its watches go.
void drop_subtree(watch_dir& record, const std::string& relative) {
    // Names that start with relative sit together in the map, but "a-b" sorts between "a" and "a/x".
    for (auto it = record.subdirs.lower_bound(relative);
         it != record.subdirs.end() && it->first.compare(0, relative.size(), relative) == 0;) {
        if (it->first != relative && !below(it->first, relative)) {
            ++it;
            continue;
        }
        hub_remove_watch(it->second.wd, &record);
        forget_subdir(record, it++);
    }
    std::erase_if(record.polled,
                  [&](const std::string& polled) { return polled == relative || below(polled, relative); });
}

// Adds watches from the folders on the stack down (only the folders themselves for a flat record),
// visiting at most budget of them; the rest stays on the stack. New folders are reported as they
// are found when report_new is set. A folder already watched under its name is only looked into.
watch_start_result walk(watch_dir& record, std::vector<std::string>& stack, bool report_new, int budget) {
    px_watch_t& watch = *record.owner;
    for (; !stack.empty() && budget > 0; --budget) {
        std::string relative = std::move(stack.back());
        stack.pop_back();
        const bool is_root = relative.empty();
        const std::string path = join(record.real_path, relative);
        struct stat info;
        if (fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) {
            if (is_root)
                return watch_start_result::missing;
            continue;
        }
        const std::pair<uint64_t, uint64_t> identity(info.st_dev, info.st_ino);
        auto known = record.subdirs.find(relative);
        if (known != record.subdirs.end() &&
            (known->second.device != identity.first || known->second.inode != identity.second)) {
            // Another folder had this name (its removal was lost to an overflow).
            drop_subtree(record, relative);
            known = record.subdirs.end();
        }
        if (known == record.subdirs.end()) {
            // A folder seen before (another name for it, or a cycle) is watched once.
            if (watch.seen.count(identity))
                continue;
            const bool at_cap = watch.directory_count >= watch_directory_cap();
            const int wd = at_cap ? -1 : hub_add_watch(path, &record, relative);
            if (wd < 0) {
                const int error = errno;
                if (at_cap || error == ENOSPC || error == EMFILE) {
                    fall_back_to_polling(record, relative, at_cap, report_new);
                    continue;
                }
                if (is_root)
                    return watch_start_result::failed;
                watch_log_error(error, path);
                continue;
            }
            record.subdirs[relative] = {wd, identity.first, identity.second};
            record.polled.erase(relative);
            watch.seen.insert(identity);
            ++watch.directory_count;
            if (report_new)
                report(record, relative);
        }
        if (!record.recursive)
            continue;
        DIR* listing = opendir(path.c_str());
        if (!listing)
            continue;
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN))
                continue;
            struct stat child;
            if (fstatat(dirfd(listing), entry->d_name, &child, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(child.st_mode))
                stack.push_back(join(relative, name));
        }
        closedir(listing);
    }
    return watch_start_result::started;
}

void schedule_walk(watch_dir& record);

void continue_walk(const SP<watch_dir>& record) {
    record->walk_scheduled = false;
    if (!record->open)
        return;
    walk(*record, record->unwalked, false, watch_walk_slice());
    schedule_walk(*record);
}

// The rest of a large tree is walked in later loop turns, so that windows keep answering.
void schedule_walk(watch_dir& record) {
    if (record.unwalked.empty() || record.walk_scheduled || !record.open)
        return;
    record.walk_scheduled = true;
    px_set_timeout([held = SP<watch_dir>(&record)] { continue_walk(held); }, 0);
}

// Walks the tree from its root: the first slice now, the rest later.
watch_start_result walk_tree(watch_dir& record) {
    record.unwalked.assign(1, std::string());
    const watch_start_result result = walk(record, record.unwalked, false, watch_walk_slice());
    if (result == watch_start_result::started)
        schedule_walk(record);
    return result;
}

// Events were lost, so folders may have been made, renamed or removed unseen: the watches of
// folders no longer where they were go, and a new walk adds the missing ones. The kernel says which
// watch a path has now; a name may have come back on a new folder with the old one's inode.
void resync(watch_dir& record) {
    std::vector<std::string> moved;
    for (const auto& [relative, dir] : record.subdirs) {
        if (hub_current_watch(join(record.real_path, relative)) != dir.wd)
            moved.push_back(relative);
    }
    for (const std::string& relative : moved) {
        if (relative.empty()) {
            watch_close(record);
            return;
        }
        if (record.subdirs.count(relative))
            drop_subtree(record, relative);
    }
    walk_tree(record);
}

void full_rescan(const SP<watch_dir>& record) {
    record->rescan_pending = false;
    px_watch_t& watch = *record->owner;
    if (!record->open || !watch.callback)
        return;
    if (px_now_ms() - burst_gap_ms < record->last_event_ms) {
        // Still busy: look again later.
        record->rescan_pending = true;
        px_set_timeout([record] { full_rescan(record); }, burst_rescan_delay_ms);
        return;
    }
    watch.callback(record->root_path.c_str(), px_watch_rescan, watch.user_data);
}

// Whether the record's root is still the directory that was watched (not gone, and not replaced
// by another one of the same name, which the moved-away watch would report under the wrong name).
bool root_still_there(const watch_dir& record) {
    struct stat info;
    if (stat(record.real_path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    auto root = record.subdirs.find(std::string());
    return root == record.subdirs.end() ||
           (root->second.device == uint64_t(info.st_dev) && root->second.inode == uint64_t(info.st_ino));
}

void check_existence(const SP<watch_dir>& record) {
    record->check_pending = false;
    // The directory's own disappearance is reported by a watch on its parent, if any.
    if (record->open && !root_still_there(*record))
        watch_close(*record);
}

// The events of one loop turn for one record.
struct completion {
    SP<watch_dir> record;
    bool removed = false;
};

completion& touch(std::vector<completion>& touched, watch_dir* record) {
    for (completion& c : touched) {
        if (c.record.get() == record)
            return c;
    }
    const int64_t now = px_now_ms();
    if (record->last_event_ms == 0)
        record->last_event_ms = now;
    else if (record->last_event_ms < now - burst_gap_ms)
        record->event_count = 0;
    return touched.emplace_back(completion{SP<watch_dir>(record)});
}

void apply(completion& c, const std::string& relative, const watch_event& event) {
    watch_dir& record = *c.record;
    if (event.name.empty()) {
        // The directory itself: its parent's watch reports it.
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF))
            c.removed = true;
        return;
    }
    ++record.event_count;
    const std::string entry = join(relative, event.name);
    const bool is_dir = event.mask & IN_ISDIR;
    if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
        c.removed = true;
        if (is_dir)
            drop_subtree(record, entry);
        report(record, relative);
        return;
    }
    if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
        report(record, relative);
        // What was made inside before the new watches existed is covered by reporting the new
        // directories themselves.
        if (is_dir && record.recursive && record.open) {
            std::vector<std::string> stack{entry};
            walk(record, stack, true, INT_MAX);
        }
        return;
    }
    // Writes and attribute changes of directories say nothing about their entries.
    if (!is_dir)
        report(record, relative);
}

void finish(completion& c) {
    watch_dir& record = *c.record;
    if (record.event_count > burst_threshold && !record.rescan_pending) {
        record.rescan_pending = true;
        px_set_timeout([held = c.record] { full_rescan(held); }, burst_rescan_delay_ms);
    }
    record.last_event_ms = px_now_ms();
    if (c.removed && record.open && !record.check_pending) {
        record.check_pending = true;
        px_set_timeout([held = c.record] { check_existence(held); }, existence_check_delay_ms);
    }
}

// Events were lost: the watches catch up with the trees, and every root is rescanned whole.
void report_overflow() {
    std::vector<SP<watch_dir>> records;
    for (watch_dir* record : hub_records()) {
        if (record->open)
            records.emplace_back(record);
    }
    for (const SP<watch_dir>& record : records) {
        if (record->open)
            resync(*record);
    }
    for (const SP<watch_dir>& record : records) {
        const px_watch_t& watch = *record->owner;
        if (watch.callback)
            watch.callback(record->root_path.c_str(), px_watch_rescan, watch.user_data);
    }
}

} // namespace

void watch_log_error(int error, const std::string& path) {
    if (error == EACCES)
        log_stream() << "filesystem notifications: access denied listening to " << path;
    else
        log_stream() << "filesystem notifications: error " << error << " listening to " << path;
}

watch_start_result watch_start(watch_dir& record) {
    record.open = true;
    hub_attach(&record);
    const watch_start_result result = walk_tree(record);
    if (result != watch_start_result::started) {
        const int error = errno;
        watch_close(record);
        errno = error;
    }
    return result;
}

void watch_close(watch_dir& record) {
    if (!record.open)
        return;
    record.open = false;
    for (auto it = record.subdirs.begin(); it != record.subdirs.end();) {
        hub_remove_watch(it->second.wd, &record);
        forget_subdir(record, it++);
    }
    record.polled.clear();
    record.unwalked.clear();
    hub_detach(&record);
}

void watch_handle_events(std::vector<watch_event>& events) {
    std::vector<completion> touched;
    bool overflow = false;
    for (const watch_event& event : events) {
        if (event.mask & IN_Q_OVERFLOW) {
            overflow = true;
            continue;
        }
        if (event.mask & IN_IGNORED) {
            // The kernel dropped the watch: the directory went (or we removed it).
            for (const watch_subscriber& claim : hub_forget(event.wd)) {
                watch_dir& record = *claim.record;
                auto entry = record.subdirs.find(claim.relative);
                if (entry == record.subdirs.end() || entry->second.wd != event.wd)
                    continue;
                forget_subdir(record, entry);
                if (claim.relative.empty())
                    watch_close(record);
            }
            continue;
        }
        for (const watch_subscriber& claim : hub_subscribers(event.wd)) {
            watch_dir* record = claim.record;
            auto entry = record->subdirs.find(claim.relative);
            if (!record->open || entry == record->subdirs.end() || entry->second.wd != event.wd)
                continue;
            apply(touch(touched, record), claim.relative, event);
        }
    }
    for (completion& c : touched)
        finish(c);
    if (overflow)
        report_overflow();
}
