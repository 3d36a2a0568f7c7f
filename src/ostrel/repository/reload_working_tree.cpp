// The working-tree pass of a reload (attribute store, submodule discovery, the scan) and the
// submodule pass.
#include "ostrel/repository/reload_passes.h"
#include "ostrel/repository/submodules.h"
#include "ostrel/status/working_tree_scan.h"

namespace ostrel {

namespace {

// Besides the working_tree and config bits, any one of the four run flags is enough. The scan
// takes the index, the configuration, its core settings and the submodule list as input, so a
// change in one of them makes the previous result stale even when the mask did not ask for a
// rescan.
bool working_tree_pass_due(const reload_run& run) {
    return run.submodules_marked || run.has(reload_mask::working_tree) || run.has(reload_mask::config) ||
           run.core_settings_changed || run.index_changed || run.config_file_changed;
}

// Builds a new store and swaps it in instead of reloading the old one in place: snapshots share
// the old store by reference count and keep the attributes they were taken with.
void renew_attribute_store(file_system& fs, const repository_paths& paths,
                           const repository_configuration& configuration, repository_stores& stores) {
    SP<attribute_store> store = make_sp<attribute_store>(&fs, paths.work_tree);
    // info/attributes is shared by every worktree of a repository, like info/exclude.
    store->load(paths.common_dir, *configuration.merged, configuration.core.ignore_case, configuration.files);
    stores.attributes = std::move(store);
}

void check_gitmodules(file_system& fs, const repository_paths& paths, file_stat& gitmodules_stamp,
                      reload_run& run) {
    const std::string path = paths.work_tree + "/.gitmodules";
    file_stat now;
    fs.stat(path.data(), path.size(), now);
    // With the racy check off, the time argument is never looked at, so 0 will do. The flag is
    // only raised here, so a mark set earlier in the run survives an unchanged file.
    if (update_stamp(gitmodules_stamp, now, false, 0))
        run.submodules_marked = true;
}

void scan(repository& repo, reload_run& run) {
    const repository_configuration& configuration = repo.configuration;
    const core_settings& core = configuration.core;
    working_tree_state& working_tree = repo.working_tree;
    const working_tree_scan_input input{
        .fs = *repo.fs,
        .common_dir = repo.paths.common_dir,
        .work_tree = repo.paths.work_tree,
        .configuration = *configuration.merged,
        .store = *repo.stores.objects,
        .lookup = run.lookup.get(),
        .attributes = *repo.stores.attributes,
        .filter_drivers = configuration.filter_drivers.get(),
        .index = core.ignore_case ? repo.index.by_folded_name : repo.index.by_name,
        .submodules = working_tree.submodules,
        .unmerged = working_tree.unmerged_files,
        .cache = repo.cache.contents,
        .directory_names = repo.names.directories,
        .settings = core,
        .index_mtime = repo.stamps.index.mtime,
        .list_ignored = run.has(reload_mask::ignored),
        .expected_directories = repo.directories.working_tree ? repo.directories.working_tree->size() : 0,
    };
    working_tree_scan_output found = scan_working_tree(input);
    working_tree.working_changes = std::move(found.changes);
    repo.directories.working_tree = std::make_shared<const directory_list>(std::move(found.directories));
    // Without the ignored flag the lists from an earlier reload stay as they were; assigning
    // unconditionally would overwrite them on a plain rescan.
    if (input.list_ignored) {
        working_tree.ignored_directories = std::move(found.ignored_directories);
        working_tree.ignored_files = std::move(found.ignored_files);
    }
}

// A work tree that is not there (a core.worktree naming a missing folder) would show every
// tracked file deleted.
bool work_tree_present(file_system& fs, repository& repo) {
    if (fs.is_directory(substring(repo.paths.work_tree)))
        return true;
    reload_failed(repo.working_tree, repo.stamps.index,
                  error(error_kind::not_found, "The work tree " + repo.paths.work_tree + " does not exist"));
    return false;
}

// The sections a failed reload leaves empty rather than fills from what it could read.
void clear_scan_results(working_tree_state& working_tree) {
    // Staged changes, submodules and the directory list are left alone here.
    working_tree.working_changes.clear();
    working_tree.unmerged_files.clear();
    working_tree.ignored_directories.clear();
    working_tree.ignored_files.clear();
}

} // namespace

void run_working_tree_pass(repository& repo, reload_run& run) {
    file_system& fs = *repo.fs;
    if (working_tree_pass_due(run)) {
        renew_attribute_store(fs, repo.paths, repo.configuration, repo.stores);
        // Runs before the two tests below because it may raise submodules_marked, which both of
        // them read.
        if (run.has(reload_mask::working_tree) || run.core_settings_changed)
            check_gitmodules(fs, repo.paths, repo.stamps.gitmodules, run);
        // Catches a submodule whose HEAD moved while ".gitmodules" stayed the same. The files are
        // not checked once rediscovery is already decided.
        if (!run.submodules_marked && submodule_files_changed(fs, repo.stamps.submodule_files))
            run.submodules_marked = true;
        // Has to precede the scan, which is handed the submodule list that this call replaces.
        if (run.submodules_marked)
            discover_submodules(fs, repo.paths, repo.configuration.core.ignore_case, repo.names.refs,
                                repo.working_tree.submodules, repo.stamps.submodule_files);
        // The failure test comes first, so an error recorded earlier is not replaced by the one
        // for a missing work tree, and no scan runs on top of it.
        if (!repo.working_tree.failure && work_tree_present(fs, repo))
            scan(repo, run);
        else
            clear_scan_results(repo.working_tree);
    }
    // Stands outside the block above so that a reload asking only for submodules or git_dir gets
    // here too. A fresh discovery also needs it: discovery sets the change counts to zero, and
    // this pass fills in the real ones.
    if (run.has(reload_mask::submodules) || run.has(reload_mask::git_dir) || run.submodules_marked)
        run_submodule_pass(repo);
}

} // namespace ostrel
