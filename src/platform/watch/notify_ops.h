// The system calls the watcher makes on its notification descriptor, behind one seam so that tests
// can make them fail (a full watch table, an overflowing queue) without exhausting the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// Each call behaves as its inotify counterpart: -1 with errno set on failure.
class watch_notify_ops {
public:
    virtual ~watch_notify_ops() = default;
    // A non-blocking, close-on-exec descriptor.
    virtual int open_descriptor();
    virtual int add_watch(int fd, const char* path, uint32_t mask);
    virtual int remove_watch(int fd, int wd);
    // -1 with EAGAIN when nothing is queued.
    virtual ssize_t read_events(int fd, void* buffer, size_t size);
    virtual void close_descriptor(int fd);
};

// The calls in use: the system's unless a test installed others.
watch_notify_ops& watch_ops();
// Null restores the system's calls. Set it while no watch is open (the descriptor is opened with
// the calls in use then).
void watch_set_notify_ops(watch_notify_ops* ops);

// The most directories one watch keeps under notification; past it the rest of the tree is polled.
inline constexpr int watch_default_directory_cap = 65536;
int watch_directory_cap();
// Tests lower it; 0 restores the default.
void watch_set_directory_cap(int cap);

// Folders walked in one loop turn: a large tree is walked over several turns, so that windows keep
// answering meanwhile.
inline constexpr int watch_default_walk_slice = 512;
int watch_walk_slice();
// Tests lower it; 0 restores the default.
void watch_set_walk_slice(int folders);
