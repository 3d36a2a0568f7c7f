// The system's inotify calls and the seam that replaces them.
#include "platform/watch/notify_ops.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Holds the replaceable system calls and the two limits that bound a tree walk. watch_ops picks
// the implementation anew on each call, so an installed replacement takes effect with the next
// operation.
watch_notify_ops system_ops;
watch_notify_ops* installed_ops = nullptr;
int directory_cap = watch_default_directory_cap;
int walk_slice = watch_default_walk_slice;

} // namespace

int watch_notify_ops::open_descriptor() {
    return inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

int watch_notify_ops::add_watch(int fd, const char* path, uint32_t mask) {
    return inotify_add_watch(fd, path, mask);
}

int watch_notify_ops::remove_watch(int fd, int wd) {
    return inotify_rm_watch(fd, wd);
}

ssize_t watch_notify_ops::read_events(int fd, void* buffer, size_t size) {
    return read(fd, buffer, size);
}

void watch_notify_ops::close_descriptor(int fd) {
    close(fd);
}

watch_notify_ops& watch_ops() {
    return installed_ops ? *installed_ops : system_ops;
}

// The pointer is kept without ownership: the object must outlive its use here, until another or
// null is installed.
void watch_set_notify_ops(watch_notify_ops* ops) {
    installed_ops = ops;
}

int watch_directory_cap() {
    return directory_cap;
}

void watch_set_directory_cap(int cap) {
    // Negative values restore the default too, so the cap stays positive.
    directory_cap = cap > 0 ? cap : watch_default_directory_cap;
}

int watch_walk_slice() {
    return walk_slice;
}

void watch_set_walk_slice(int folders) {
    // A slice of at least one folder lets each turn of a walk make progress.
    walk_slice = folders > 0 ? folders : watch_default_walk_slice;
}
