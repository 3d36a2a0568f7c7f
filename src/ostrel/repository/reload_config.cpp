// The configuration pass of a reload: the merged configuration, the remotes and upstreams, the
// four core settings and the filter drivers.
#include "core/base/log.h"
#include "ostrel/repository/reload_passes.h"
#include "ostrel/repository/remotes.h"

namespace ostrel {

namespace {

SP<config> load_configuration(file_system& fs, const std::vector<config_file>& files, substring common_dir,
                              reload_run& run) {
    auto loaded = config::load(fs, files, common_dir);
    if (loaded.ok())
        return loaded.release_value();
    // A typo in a config file must not silently take away identity, remotes and line-ending
    // settings: say so, and carry on with no settings so the rest of the reload still works.
    const std::string message = loaded.error().message + ", so no configuration settings are in effect";
    log_stream() << message;
    *run.out = error(error_kind::malformed, message);
    return SP<config>(new config());
}

bool read_flag(const config& configuration, const char* key) {
    bool value = false;
    configuration.get_bool(key, value);
    return value;
}

// Set and false: an absent key keeps git's default of true.
bool read_disabled(const config& configuration, const char* key) {
    bool value = true;
    return configuration.get_bool(key, value) && !value;
}

} // namespace

void run_config_pass(file_system& fs, const repository_paths& paths, repository_configuration& configuration,
                     ref_lists& refs, reload_run& run, SP<config>* handed_in) {
    if (handed_in && *handed_in)
        configuration.merged = *handed_in;
    else
        configuration.merged = load_configuration(fs, configuration.files, paths.common_dir, run);

    const config& merged = *configuration.merged;
    rebuild_remotes(&merged, refs.remotes);
    rebuild_upstreams(&merged, refs);

    core_settings core;
    core.ignore_case = read_flag(merged, "core.ignorecase");
    core.file_mode_ignored = read_disabled(merged, "core.filemode");
    core.symlinks_disabled = read_disabled(merged, "core.symlinks");
    core.precompose_unicode = read_flag(merged, "core.precomposeunicode");
    run.core_settings_changed = core != configuration.core;
    configuration.core = core;

    SP<filter_driver_table> drivers =
        configuration.run_filters ? load_filter_drivers(merged) : make_sp<filter_driver_table>();
    release_filter_drivers(configuration.filter_drivers);
    configuration.filter_drivers = std::move(drivers);
}

} // namespace ostrel
