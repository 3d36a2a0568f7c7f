// The global settings copied out of the preferences into process-wide values, and the pieces of
// the ignored-packages update: the cleaned list, the guard against packages that ignore
// themselves in a loop, and the cache file of the list.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <string>
#include <vector>

class resource_loader;
class settings;
class tick_clock;

// Process-wide values read by code outside the loader's reach; main thread.
struct global_setting_values {
    // "tree_animation_enabled": tree expand and collapse animations.
    bool tree_animation_enabled = true;
    // "enable_hexadecimal_encoding": files that are not text may open in the hexadecimal view.
    bool enable_hexadecimal_encoding = true;
    // Set once an incompatible third-party package had to be ignored; never cleared.
    bool bracket_highlighter_forced = false;
};
extern global_setting_values global_settings;

// Copies every one of the seven keys that is present with the right kind (numbers for
// "scroll_speed"); the others keep their last value.
void read_global_setting_values(const settings& preferences);

// "ignored_packages" of the preferences, without empty names and without "Default" and "User" in
// any case; empty when the key is absent or not an array.
std::vector<std::string> ignored_packages_setting(const settings& preferences);
// Adds the incompatible package to the list while its old version is installed, and keeps it
// there once it was forced.
void apply_package_compatibility(resource_loader& resources, std::vector<std::string>& names);

// Refuses the twelfth and every later change of the ignored packages that follows the one before
// within two seconds, until a pause of more than two seconds.
class ignore_loop_guard {
public:
    explicit ignore_loop_guard(tick_clock& clock) : clock_(clock) {}
    // Counts one change; false when it must be refused.
    bool accept_change();

private:
    tick_clock& clock_;
    double last_change_seconds_ = 0;
    int32_t quick_changes_ = 0;
};

inline constexpr const char* ignore_loop_message =
    "It appears a package is trying to ignore itself, causing a loop.\nPlease resolve by removing the "
    "offending ignored_packages setting.";

// cache_path + "/Default/Ignored Packages.cache"
std::string ignored_packages_cache_path(const std::string& cache_path);
// Replaces the cache with the list as compact JSON, atomically; a failure is logged and answered
// false.
bool write_ignored_packages_cache(const std::string& cache_path, const std::vector<std::string>& names);
