// The process's one notification descriptor, read without blocking from the main loop, and the
// table from its watch numbers to the directories they stand for. Two watches of one directory (two
// clients watching overlapping trees) share one kernel watch; it goes when its last holder does.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct watch_dir;

// One event as read, for watch number wd (-1 for a queue overflow).
struct watch_event {
    int wd = -1;
    uint32_t mask = 0;
    std::string name;
};

// A directory that a watch number stands for: relative to its record's real_path.
struct watch_subscriber {
    watch_dir* record = nullptr;
    std::string relative;
};

// Watches the directory at path for the record; the watch number, or -1 with errno set (EMFILE
// when no descriptor can be had).
int hub_add_watch(const std::string& path, watch_dir* record, const std::string& relative);
// The watch number the directory at path is notified under now, or -1 when it has none of ours
// (a watch made only to ask is taken back at once).
int hub_current_watch(const std::string& path);
// The record's claim on wd ends; the kernel watch goes with the last claim.
void hub_remove_watch(int wd, const watch_dir* record);
std::vector<watch_subscriber> hub_subscribers(int wd);
// The kernel dropped wd (the directory went): every claim on it ends. Returns the claims.
std::vector<watch_subscriber> hub_forget(int wd);

// Records under notification, for reports to every root. The descriptor closes when the last
// record detaches.
void hub_attach(watch_dir* record);
void hub_detach(watch_dir* record);
std::vector<watch_dir*> hub_records();

// Platform shutdown: closes every record and the descriptor.
void watch_hub_close();
