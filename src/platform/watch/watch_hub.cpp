// The notification descriptor and its watch table.
#include "platform/watch/watch_hub.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unordered_map>

#include "platform/px_platform.h"
#include "platform/watch/notify_ops.h"
#include "platform/watch/watch_records.h"
#include "platform/watch/watch_tree.h"

namespace {

// Shares one inotify descriptor among the watched trees and maps each watch number to the records
// that claim it. The descriptor opens with the first hub_add_watch and closes when the last
// attached record detaches, so a record attaches before it adds watches. The main loop calls
// serve, which collects events and passes them to watch_handle_events; that in turn looks up or
// ends claims through the functions below. Records are held as plain pointers and must detach
// before they are freed.
constexpr uint32_t watch_mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW |
                                IN_EXCL_UNLINK;
// Reads per loop turn: a steady stream of events cannot hold the loop.
constexpr int reads_per_turn = 16;

struct hub_state {
    int fd = -1;
    int source_id = 0;
    std::unordered_map<int, std::vector<watch_subscriber>> table;
    std::vector<watch_dir*> records;
};

hub_state hub;

void serve() {
    if (hub.fd < 0)
        return;
    // With 16 reads of 64 KiB, one turn takes in at most 1 MiB.
    alignas(inotify_event) char buffer[65536];
    std::vector<watch_event> events;
    for (int i = 0; i < reads_per_turn; ++i) {
        const ssize_t size = watch_ops().read_events(hub.fd, buffer, sizeof buffer);
        if (size <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= size;) {
            inotify_event header;
            std::memcpy(&header, buffer + at, sizeof header);
            const char* name = buffer + at + sizeof(inotify_event);
            at += ssize_t(sizeof(inotify_event) + header.len);
            if (at > size)
                break;
            // The length in the header counts NUL padding, which strnlen cuts off; an event about
            // the directory itself has an empty name.
            events.push_back({header.wd, header.mask, std::string(name, strnlen(name, header.len))});
        }
    }
    // Handling waits until reading is done because it can close the last record, and with it the
    // descriptor.
    if (!events.empty())
        watch_handle_events(events);
}

bool open_descriptor() {
    if (hub.fd >= 0)
        return true;
    hub.fd = watch_ops().open_descriptor();
    if (hub.fd < 0)
        return false;
    hub.source_id = px_add_loop_source(hub.fd, serve);
    return true;
}

void close_descriptor() {
    if (hub.fd < 0)
        return;
    // The source goes first, so the loop does not hold a descriptor number that is already closed.
    px_remove_loop_source(hub.source_id);
    watch_ops().close_descriptor(hub.fd);
    hub.fd = -1;
    hub.source_id = 0;
    // Watch numbers belong to the closed descriptor and mean nothing to the next one.
    hub.table.clear();
}

} // namespace

int hub_add_watch(const std::string& path, watch_dir* record, const std::string& relative) {
    if (!open_descriptor()) {
        errno = EMFILE;
        return -1;
    }
    // inotify returns the existing number for a directory already watched, so a second record
    // joins the same table entry.
    const int wd = watch_ops().add_watch(hub.fd, path.c_str(), watch_mask);
    if (wd >= 0)
        hub.table[wd].push_back({record, relative});
    return wd;
}

int hub_current_watch(const std::string& path) {
    if (hub.fd < 0)
        return -1;
    const int wd = watch_ops().add_watch(hub.fd, path.c_str(), watch_mask);
    if (wd < 0)
        return -1;
    // A number absent from the table was created by this very query.
    if (!hub.table.count(wd)) {
        watch_ops().remove_watch(hub.fd, wd);
        return -1;
    }
    return wd;
}

void hub_remove_watch(int wd, const watch_dir* record) {
    auto found = hub.table.find(wd);
    if (found == hub.table.end())
        return;
    // Matches on the record alone, so all its claims on this number end together.
    std::erase_if(found->second, [record](const watch_subscriber& s) { return s.record == record; });
    if (found->second.empty()) {
        hub.table.erase(found);
        watch_ops().remove_watch(hub.fd, wd);
    }
}

// Returns a copy, since the caller may add or drop watches while going through it.
std::vector<watch_subscriber> hub_subscribers(int wd) {
    auto found = hub.table.find(wd);
    return found == hub.table.end() ? std::vector<watch_subscriber>() : found->second;
}

// No remove_watch here: the kernel watch is already gone.
std::vector<watch_subscriber> hub_forget(int wd) {
    auto found = hub.table.find(wd);
    if (found == hub.table.end())
        return {};
    std::vector<watch_subscriber> claims = std::move(found->second);
    hub.table.erase(found);
    return claims;
}

void hub_attach(watch_dir* record) {
    hub.records.push_back(record);
}

void hub_detach(watch_dir* record) {
    std::erase(hub.records, record);
    if (hub.records.empty())
        close_descriptor();
}

std::vector<watch_dir*> hub_records() {
    return hub.records;
}

void watch_hub_close() {
    for (watch_dir* record : hub_records()) {
        record->subdirs.clear();
        record->polled.clear();
        record->unwalked.clear();
        // A later watch_close on the record then returns at once.
        record->open = false;
    }
    hub.records.clear();
    close_descriptor();
}
