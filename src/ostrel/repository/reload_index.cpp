// The index step of a reload: the index read again when its file changed.
#include "core/base/log.h"
#include "ostrel/repository/reload_passes.h"

namespace ostrel {

namespace {

// A reload without the git-directory pass does not look at the index's stamp; but when the
// last one skipped the index, the tables are empty and the scan would see every file as new.
bool index_still_unread(file_system& fs, const repository_paths& paths, file_stat& index_stamp) {
    if (!is_unread_index_stamp(index_stamp))
        return false;
    const std::string path = paths.git_dir + "/index";
    file_stat now;
    fs.stat(path.data(), path.size(), now);
    index_stamp = now;
    return true;
}

} // namespace

void run_index_step(file_system& fs, const repository_paths& paths, file_stat& index_stamp,
                    index_table& index, working_tree_state& working_tree, reload_run& run) {
    if (!run.index_changed && !run.has(reload_mask::git_dir))
        run.index_changed = index_still_unread(fs, paths, index_stamp);
    if (!run.index_changed)
        return;
    ++working_tree.index_generation;
    working_tree.unmerged_files.clear();
    index.clear();
    auto opened = open_index(fs, paths.git_dir);
    if (!opened.ok()) {
        log_stream() << "unable to open index: " << format_error(opened.error());
        return;
    }
    // A split or sparse index is reported and leaves the tables empty.
    auto filled = load_index_entries(opened.value(), &working_tree.unmerged_files, index);
    if (!filled.ok())
        log_stream() << "unable to read index: " << format_error(filled.error());
}

} // namespace ostrel
