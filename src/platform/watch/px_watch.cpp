// File watching: the client's calls, and the symbolic links it advises.
#include "platform/px_watch.h"

#include <cerrno>
#include <sys/stat.h>

#include "core/base/log.h"
#include "core/concurrency/future.h"
#include "core/concurrency/thread.h"
#include "core/fs/async_file_system.h"
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "platform/px_platform.h"
#include "platform/px_timeouts.h"
#include "platform/watch/watch_records.h"
#include "platform/watch/watch_tree.h"

namespace {

bool inside(const std::string& path, const std::string& root) {
    if (root == "/")
        return true;
    return path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

// The link's target arrived: it is watched under the link's own path when it lies inside the
// watched tree and is not watched already. A link out of the tree (outside input, such as a
// cloned repository's link to "/") is never followed.
void add_link_target(const SP<px_watch_t>& watch, const std::string& link, const std::string& resolved) {
    if (!watch->file_system)
        return;
    // A folder the walk has yet to reach would otherwise be claimed under the link's name.
    for (const SP<watch_dir>& record : watch->dirs) {
        if (!record->unwalked.empty()) {
            px_set_timeout([watch, link, resolved] { add_link_target(watch, link, resolved); }, 0);
            return;
        }
    }
    const std::string target = canonical_path(resolved);
    bool within = false;
    for (const std::string& root : watch->real_roots)
        within = within || inside(target, root);
    if (!within) {
        if (watch->refused_links.insert(link).second)
            log_stream() << "filesystem notifications: not following " << link << " to " << target
                         << " outside the watched tree";
        return;
    }
    struct stat info;
    if (stat(target.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    // Already watched: the link points back into the tree or at a directory linked before.
    if (watch->seen.count({uint64_t(info.st_dev), uint64_t(info.st_ino)}))
        return;
    SP<watch_dir> record(new watch_dir);
    record->owner = watch;
    record->root_path = link;
    record->real_path = target;
    record->recursive = true;
    const watch_start_result result = watch_start(*record);
    if (result == watch_start_result::started)
        watch->dirs.push_back(record);
    else if (result == watch_start_result::failed)
        watch_log_error(errno, target);
}

void follow_if_link(const SP<px_watch_t>& watch, const std::string& path, unsigned flags) {
    if (!(flags & file_flag_link) || !watch->file_system)
        return;
    sched_assign_then(px_main_queue, watch->file_system->resolve_path(path),
                      [watch, path](const std::string& resolved) { add_link_target(watch, path, resolved); });
}

} // namespace

px_watch_t* px_watch_directory(const char* path, bool recursive, async_file_system* file_system,
                               px_watch_callback callback, void* user_data) {
    assert_main_thread();
    if (!path || !*path)
        return nullptr;
    std::string root = path;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    SP<px_watch_t> watch(new px_watch_t);
    watch->file_system = file_system;
    watch->callback = callback;
    watch->user_data = user_data;
    SP<watch_dir> record(new watch_dir);
    record->owner = watch;
    record->root_path = root;
    // The root itself may be a link: what is watched is where it leads.
    record->real_path = canonical_path(root);
    record->recursive = recursive;
    watch->real_roots.push_back(record->real_path);
    switch (watch_start(*record)) {
    case watch_start_result::missing:
        return nullptr;
    case watch_start_result::failed:
        watch_log_error(errno, root);
        return nullptr;
    case watch_start_result::started:
        break;
    }
    watch->dirs.push_back(record);
    // The caller's reference, released by px_watch_stop.
    watch->add_ref();
    return watch.get();
}

void px_watch_advise_subdir(px_watch_t* watch, const char* path, unsigned flags) {
    assert_main_thread();
    if (!watch || !watch->file_system || !path)
        return;
    SP<px_watch_t> held(watch);
    std::string entry = path;
    if (flags != px_watch_flags_unknown) {
        follow_if_link(held, entry, flags);
        return;
    }
    sched_assign_then(px_main_queue, watch->file_system->stat_symlink(entry),
                      [held, entry](const optional<file_info>& info) {
                          if (info)
                              follow_if_link(held, entry, info->flags);
                      });
}

void px_watch_stop(px_watch_t* watch) {
    assert_main_thread();
    if (!watch)
        return;
    watch->callback = nullptr;
    watch->file_system = nullptr;
    watch->pending_paths.clear();
    // The records keep the watch alive until they are closed and dropped here.
    std::vector<SP<watch_dir>> dirs = std::move(watch->dirs);
    watch->dirs.clear();
    for (const SP<watch_dir>& record : dirs)
        watch_close(*record);
    watch->release();
}

bool px_watch_is_polling(const px_watch_t* watch) {
    if (!watch)
        return false;
    for (const SP<watch_dir>& record : watch->dirs) {
        if (record->open && !record->polled.empty())
            return true;
    }
    return false;
}
