// The working-tree pass of a reload (attribute store, submodule discovery, the scan) and the
// submodule pass.
#include "ostrel/repository/reload_passes.h"
#include "ostrel/repository/submodules.h"
#include "ostrel/status/working_tree_scan.h"

namespace ostrel {

namespace {

bool working_tree_pass_due(const reload_run& run) {
    return run.submodules_marked || run.has(reload_working_tree) || run.has(reload_config) ||
           run.core_settings_changed || run.index_changed || run.config_file_changed;
}

void renew_attribute_store(repository& repo) {
    SP<ostrel::attribute_store> store(new ostrel::attribute_store(repo.fs, repo.work_tree));
    // info/attributes is shared by every worktree of a repository, like info/exclude.
    store->load(repo.common_dir, *repo.config, repo.ignore_case, repo.config_files);
    repo.attribute_store = std::move(store);
}

void check_gitmodules(repository& repo, reload_run& run) {
    const std::string path = repo.work_tree + "/.gitmodules";
    file_stat now;
    repo.fs->stat(path.data(), path.size(), now);
    if (update_stamp(repo.gitmodules_stat, now, false, 0))
        run.submodules_marked = true;
}

void scan(repository& repo, reload_run& run) {
    std::vector<const atom*> directories;
    directories.reserve(repo.working_tree_directories->size());
    const bool report_ignored = run.has(reload_ignored);
    std::vector<std::string> ignored_directories;
    std::vector<std::string> ignored_files;
    working_tree_scan_flags flags;
    flags.ignore_case = repo.ignore_case;
    flags.file_mode_ignored = repo.file_mode_ignored;
    flags.symlinks_disabled = repo.symlinks_disabled;
    flags.precompose_unicode = repo.precompose_unicode;
    flags.index_mtime = repo.index_stat.mtime;
    const index_path_table& index =
        repo.ignore_case ? repo.index_entries.by_folded_name : repo.index_entries.by_name;
    repo.working_changes = scan_working_tree(
        *repo.fs, *repo.object_store, run.lookup.get(), repo.common_dir, repo.work_tree, repo.content_cache,
        *repo.config, *repo.attribute_store, &directories, repo.directory_names, repo.filter_drivers.get(),
        index, repo.submodules, repo.unmerged_files, report_ignored ? &ignored_directories : nullptr,
        report_ignored ? &ignored_files : nullptr, flags);
    repo.working_tree_directories = std::make_shared<const directory_list>(std::move(directories));
    if (report_ignored) {
        repo.ignored_directories = std::move(ignored_directories);
        repo.ignored_files = std::move(ignored_files);
    }
}

} // namespace

void run_working_tree_pass(repository& repo, reload_run& run) {
    if (working_tree_pass_due(run)) {
        renew_attribute_store(repo);
        if (run.has(reload_working_tree) || run.core_settings_changed)
            check_gitmodules(repo, run);
        if (!run.submodules_marked && submodule_files_changed(repo))
            run.submodules_marked = true;
        if (run.submodules_marked)
            discover_submodules(repo);
        scan(repo, run);
    }
    if (run.has(reload_submodules) || run.has(reload_git_dir) || run.submodules_marked)
        run_submodule_pass(repo);
}

} // namespace ostrel
