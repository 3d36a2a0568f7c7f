// The boundary of a shallow clone: the common directory's "shallow" file, read again when a fetch
// deepens, shortens or unshallows the clone.
#include "core/base/log.h"
#include "ostrel/objects/shallow_commits.h"
#include "ostrel/repository/reload_passes.h"

namespace ostrel {

void reload_shallow(file_system& fs, const repository_paths& paths, const file_stat& now, int64_t stamp_time,
                    file_stat& shallow_stamp, object_store& objects) {
    if (!update_stamp(shallow_stamp, now, true, stamp_time))
        return;
    if (!stamp_exists(now)) {
        objects.set_shallow_commits(nullptr);
        return;
    }
    auto read =
        read_repository_file(fs, paths.common_dir, paths.common_dir, shallow_file_name, true, nullptr);
    if (!read.ok()) {
        // Read again at the next reload; until then the boundary read last stays.
        log_stream() << "shallow file not read: " << format_error(read.error());
        shallow_stamp = file_stat{};
        return;
    }
    // Gone since the listing: an unshallowing fetch deletes the file.
    objects.set_shallow_commits(read.value() ? parse_shallow_file(read.value()->bytes()) : nullptr);
}

} // namespace ostrel
