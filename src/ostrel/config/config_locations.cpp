// The config files git reads besides the repository's own: system, XDG and global.
#include "ostrel/config/config_locations.h"

#include "core/fs/path.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace ostrel {

namespace {

// An unset variable and one set to nothing both come back empty, so callers need only test
// empty().
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// git's reading of boolean environment variables such as GIT_CONFIG_NOSYSTEM.
bool environment_flag(const char* name) {
    const char* value = std::getenv(name);
    // Unset and empty both leave the flag off.
    if (!value || !*value)
        return false;
    for (const char* word : {"false", "no", "off"})
        if (strcasecmp(value, word) == 0)
            return false;
    // The number counts only if strtol consumes the whole text: "0" and "00" turn the flag off and
    // "2" turns it on, while "0x" stops at the x and falls through to true, like any other word.
    char* end = nullptr;
    const long number = std::strtol(value, &end, 10);
    if (end != value && *end == '\0')
        return number != 0;
    return true;
}

// Adds a slash only where one is lacking, so "/home/u" and "/home/u/" give the same result. An
// empty path would turn into one under the root, which is why callers rule that out first.
void append_with_separator(std::string& path, const char* rest) {
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path += rest;
}

} // namespace

std::string read_env_path(const char* name) {
    std::string value = environment(name);
    if (!value.empty())
        normalise_native_path(value);
    return value;
}

std::string xdg_config_dir() {
    std::string directory = environment("XDG_CONFIG_HOME");
    if (!directory.empty()) {
        append_with_separator(directory, "git");
        return directory;
    }
    directory = environment("HOME");
    if (directory.empty())
        return directory;
    append_with_separator(directory, ".config/git");
    return directory;
}

std::vector<config_file> system_config_paths(substring) {
    std::vector<config_file> files;
    if (!environment_flag("GIT_CONFIG_NOSYSTEM")) {
        std::string system = read_env_path("GIT_CONFIG_SYSTEM");
        if (system.empty())
            system = "/etc/gitconfig";
        files.push_back({std::move(system), config_level::system});
    }
    // GIT_CONFIG_GLOBAL stands for both user files, as it does for git.
    std::string global = read_env_path("GIT_CONFIG_GLOBAL");
    if (!global.empty()) {
        files.push_back({std::move(global), config_level::global});
        return files;
    }
    // The XDG file goes in before the home one, so .gitconfig wins for a key that both set.
    const std::string xdg = xdg_config_dir();
    if (!xdg.empty())
        files.push_back({xdg + "/config", config_level::xdg});
    const std::string& home = home_directory();
    // Without a home directory the entry stays, with an empty path, so the list ends with a
    // global-level entry on either return.
    files.push_back({home.empty() ? std::string() : home + "/.gitconfig", config_level::global});
    return files;
}

} // namespace ostrel
