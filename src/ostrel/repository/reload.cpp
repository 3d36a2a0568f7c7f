// A repository's reload: brings the loaded state up to date with the disk as the mask asks,
// reading again only what changed since the last reload.
#include "ostrel/repository/reload_passes.h"

#include "core/concurrency/clock.h"

namespace ostrel {

void repository::reload(optional<error>& out, reload_mask mask, SP<ostrel::config>* handed_in) {
    out.reset();
    reload_run run;
    run.mask = mask;
    run.start_time = wall_clock_ns();
    run.out = &out;

    if (run.has(reload_mask::git_dir))
        run_git_dir_pass(*this, run);
    // Later steps always have a configuration, even before the first git-directory pass.
    if (run.config_file_changed || run.has(reload_mask::config) || !configuration.merged)
        run_config_pass(*fs, paths, configuration, refs, run, handed_in);

    if (run.has(reload_mask::skip_working_tree)) {
        stamps.index = unread_index_stamp();
    } else if (paths.has_work_tree) {
        run_index_step(*fs, paths, *configuration.merged, configuration.core.ignore_case, stamps.index, index,
                       working_tree, run);
        run.lookup = std::make_unique<object_cache>();
        run_working_tree_pass(*this, run);
        run_staged_changes(operation, paths.git_dir, stores, index, working_tree, stamps.index, run);
    }

    if (!run.has(reload_mask::skip_working_tree))
        working_tree.loaded = true;
    if (working_tree.failure && !out)
        out = working_tree.failure;
    if (handed_in)
        handed_in->reset();
}

} // namespace ostrel
