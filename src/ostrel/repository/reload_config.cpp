// The configuration pass of a reload: the merged configuration, the remotes and upstreams, the
// four core settings and the filter drivers.
#include "core/base/log.h"
#include "ostrel/repository/reload_passes.h"
#include "ostrel/repository/remotes.h"

namespace ostrel {

namespace {

SP<config> load_configuration(repository& repo, reload_run& run) {
    auto loaded = config::load(*repo.fs, repo.config_files, repo.common_dir);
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

void run_config_pass(repository& repo, reload_run& run, SP<config>* handed_in) {
    if (handed_in && *handed_in)
        repo.config = *handed_in;
    else
        repo.config = load_configuration(repo, run);

    rebuild_remotes(repo);
    rebuild_upstreams(repo);

    const config& configuration = *repo.config;
    const bool ignore_case = read_flag(configuration, "core.ignorecase");
    const bool file_mode_ignored = read_disabled(configuration, "core.filemode");
    const bool symlinks_disabled = read_disabled(configuration, "core.symlinks");
    const bool precompose_unicode = read_flag(configuration, "core.precomposeunicode");
    run.core_settings_changed =
        ignore_case != repo.ignore_case || file_mode_ignored != repo.file_mode_ignored ||
        symlinks_disabled != repo.symlinks_disabled || precompose_unicode != repo.precompose_unicode;
    repo.ignore_case = ignore_case;
    repo.file_mode_ignored = file_mode_ignored;
    repo.symlinks_disabled = symlinks_disabled;
    repo.precompose_unicode = precompose_unicode;

    SP<filter_driver_table> drivers = load_filter_drivers(configuration);
    release_filter_drivers(repo.filter_drivers);
    repo.filter_drivers = std::move(drivers);
}

} // namespace ostrel
