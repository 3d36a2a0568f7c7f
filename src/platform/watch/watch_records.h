// The records of a watch: the watch a client holds and one record per watched directory tree (the
// root, and each advised link with its own target). Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/memory/ref_counted.h"
#include "platform/px_watch.h"

struct watch_dir;

struct px_watch_t : ref_counted {
    std::vector<SP<watch_dir>> dirs;
    // Cleared by px_watch_stop.
    async_file_system* file_system = nullptr;
    px_watch_callback callback = nullptr;
    void* user_data = nullptr;
    // Directories to report at the next flush, in byte order.
    std::set<std::string> pending_paths;
    // (device, inode) of every directory under notification: a directory reached twice (a link
    // into the tree, a cycle) is watched once.
    std::set<std::pair<uint64_t, uint64_t>> seen;
    // Where the watched roots really are (links resolved); advised links must lead inside them.
    std::vector<std::string> real_roots;
    // Links already refused, so that each is logged once.
    std::set<std::string> refused_links;
    int directory_count = 0;
    bool limit_logged = false;
    bool poll_scheduled = false;
};

// One directory under notification: its descriptor slot and identity.
struct watched_subdir {
    int wd = -1;
    uint64_t device = 0;
    uint64_t inode = 0;
};

struct watch_dir : ref_counted {
    SP<px_watch_t> owner;
    // Reports start with root_path; the directories opened lie below real_path (they differ only
    // for a followed link, whose root_path is the link's own path).
    std::string root_path;
    std::string real_path;
    bool recursive = false;
    // Under notification; false before the start and once closed.
    bool open = false;
    // By path relative to real_path ("" for the directory itself).
    std::map<std::string, watched_subdir> subdirs;
    // Relative paths of subtrees that could not be watched (the watch limit): polled instead.
    std::set<std::string> polled;
    // Folders the walk has still to visit: a large tree is walked a slice per loop turn.
    std::vector<std::string> unwalked;
    bool walk_scheduled = false;
    bool limit_reported = false;
    int event_count = 0;
    int64_t last_event_ms = 0;
    bool rescan_pending = false;
    bool check_pending = false;
};
