// The index step of a reload: the index read again when its file changed.
#include "core/base/log.h"
#include "ostrel/repository/reload_passes.h"

namespace ostrel {

namespace {

// A reload without the git-directory pass does not look at the index's stamp; but when the
// last one skipped the index, the tables are empty and the scan would see every file as new.
bool index_still_unread(repository& repo) {
    if (!is_unread_index_stamp(repo.index_stat))
        return false;
    const std::string path = repo.git_dir + "/index";
    file_stat now;
    repo.fs->stat(path.data(), path.size(), now);
    repo.index_stat = now;
    return true;
}

} // namespace

void run_index_step(repository& repo, reload_run& run) {
    if (!run.index_changed && !run.has(reload_git_dir))
        run.index_changed = index_still_unread(repo);
    if (!run.index_changed)
        return;
    ++repo.index_generation;
    repo.unmerged_files.clear();
    repo.index_entries.clear();
    auto opened = open_index(*repo.fs, repo.git_dir);
    if (!opened.ok()) {
        log_stream() << "unable to open index: " << format_error(opened.error());
        return;
    }
    // A split or sparse index is reported and leaves the tables empty.
    auto filled = fill_index_tables(opened.value(), repo);
    if (!filled.ok())
        log_stream() << "unable to read index: " << format_error(filled.error());
}

} // namespace ostrel
