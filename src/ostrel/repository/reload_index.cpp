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

// The file name and the cause, keeping the cause's kind and where it was found.
error index_failure(const std::string& path, const error& cause) {
    return error(cause.kind, "Unable to read the index " + path + ": " + cause.message, cause.location);
}

} // namespace

void reload_failed(working_tree_state& working_tree, file_stat& index_stamp, error failure) {
    if (!working_tree.failure)
        working_tree.failure = std::move(failure);
    index_stamp = unread_index_stamp();
}

void run_index_step(file_system& fs, const repository_paths& paths, const config& configuration,
                    bool ignore_case, file_stat& index_stamp, index_table& index,
                    working_tree_state& working_tree, reload_run& run) {
    if (!run.index_changed && !run.has(reload_mask::git_dir))
        run.index_changed = index_still_unread(fs, paths, index_stamp);
    // The folded table is built only while core.ignorecase is set; turned on since, the scan
    // needs it.
    if (ignore_case && !index.folded_names && index.by_name.count > 0)
        run.index_changed = true;
    if (!run.index_changed)
        return;
    ++working_tree.index_generation;
    working_tree.unmerged_files.clear();
    working_tree.failure.reset();
    index.clear();
    const std::string path = paths.git_dir + "/index";
    bool skip_hash = false;
    configuration.get_bool("index.skiphash", skip_hash);
    auto opened = open_index(fs, paths.git_dir, !skip_hash);
    if (!opened.ok()) {
        log_stream() << "unable to open index: " << format_error(opened.error());
        // No index at all is an empty one, as in a repository nothing was ever added to.
        file_stat stat;
        if (fs.stat(path.data(), path.size(), stat))
            reload_failed(working_tree, index_stamp, index_failure(path, opened.error()));
        return;
    }
    // A cut, split or sparse index is reported and leaves the tables empty.
    auto filled = load_index_entries(opened.value(), &working_tree.unmerged_files, index, ignore_case);
    if (!filled.ok()) {
        log_stream() << "unable to read index: " << format_error(filled.error());
        reload_failed(working_tree, index_stamp, index_failure(path, filled.error()));
    }
}

} // namespace ostrel
