// File stamps of the reload: when a file counts as changed since it was last read.
#include "ostrel/repository/reload_passes.h"

namespace ostrel {

namespace {

constexpr int64_t nanoseconds_per_second = 1000000000;
// File times come from the kernel's coarse clock, which lags the calendar clock by up to one
// scheduler tick (10 ms at the slowest common rate); twice that leaves a margin.
constexpr int64_t fine_racy_window = 20 * 1000000;
// A file system that keeps whole seconds only (an mtime without a sub-second part) may round to
// two seconds.
constexpr int64_t coarse_racy_window = 2100 * 1000000;

} // namespace

file_stat stamp_of(const dir_entry* entry) {
    return entry ? stat_of(*entry) : file_stat{};
}

bool stamp_exists(const file_stat& stamp) {
    return stamp.size != 0 || stamp.mtime != 0 || stamp.ctime != 0 || stamp.inode != 0 || stamp.device != 0 ||
           stamp.kind != file_kind::file;
}

bool stamps_differ(const file_stat& before, const file_stat& now) {
    const bool existed = stamp_exists(before);
    if (existed != stamp_exists(now))
        return true;
    if (!existed)
        return false;
    // Git replaces refs, the index and the config by renaming a new file over the old one: the
    // inode tells two same-size writes within one clock tick apart.
    return before.size != now.size || before.mtime != now.mtime || before.ctime != now.ctime ||
           before.inode != now.inode || before.kind != now.kind;
}

bool stamp_is_racy(const file_stat& stamp, int64_t taken_at) {
    if (!stamp_exists(stamp) || stamp.mtime == 0)
        return false;
    const int64_t window = stamp.mtime % nanoseconds_per_second == 0 ? coarse_racy_window : fine_racy_window;
    return stamp.mtime + window >= taken_at;
}

bool update_stamp(file_stat& remembered, const file_stat& now, bool racy_check, int64_t taken_at) {
    const bool changed =
        stamps_differ(remembered, now) || (racy_check && stamp_is_racy(remembered, taken_at));
    remembered = now;
    return changed;
}

file_stat unread_index_stamp() {
    file_stat stamp;
    stamp.inode = 1;
    return stamp;
}

bool is_unread_index_stamp(const file_stat& stamp) {
    return stamp.size == 0 && stamp.mtime == 0 && stamp.ctime == 0 && stamp.inode == 1 && stamp.device == 0 &&
           stamp.kind == file_kind::file;
}

bool submodule_files_changed(file_system& fs, const std::vector<tracked_file>& submodule_files) {
    for (const tracked_file& file : submodule_files) {
        file_stat now;
        fs.stat(file.path.data(), file.path.size(), now);
        if (stamps_differ(file.stat, now))
            return true;
    }
    return false;
}

} // namespace ostrel
