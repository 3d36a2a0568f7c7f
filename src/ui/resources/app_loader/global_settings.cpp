/*
 * Copies the loaded preferences into process-wide values and platform switches, and holds the
 * steps by which the ignored-packages list is cleaned, extended, rate-limited and stored.
 * base_app_loader reads the values first, then takes the cleaned list through the compatibility
 * step; only a list that differs from the one in force goes on to the guard and the cache file.
 * The forced flag in global_settings carries the compatibility decision from one run to the next.
 */
#include "ui/resources/app_loader/global_settings.h"

#include "core/base/log.h"
#include "core/concurrency/clock.h"
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "platform/px_platform.h"
#include "ui/controls/theme/control_settings.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings/settings.h"

#include <algorithm>

global_setting_values global_settings;

void read_global_setting_values(const settings& preferences) {
    bool reveal_menu = true;
    // The platform is told only when the key was read, so without it the switch stays as it was
    // and the initial true is not applied.
    if (preferences.get_bool("reveal_menu", reveal_menu))
        px_set_reveal_menu(reveal_menu);
    preferences.get_double("scroll_speed", ui_control_settings.scroll_speed);
    preferences.get_bool("smooth_scroll", ui_control_settings.smooth_scroll);
    preferences.get_bool("animation_enabled", ui_control_settings.animation_enabled);
    preferences.get_bool("tree_animation_enabled", global_settings.tree_animation_enabled);
    // Copied even when the key is absent, which keeps the controls' value equal to the global one.
    ui_control_settings.tree_animation_enabled = global_settings.tree_animation_enabled;
    preferences.get_bool("enable_hexadecimal_encoding", global_settings.enable_hexadecimal_encoding);
    bool ignore_inodes = false;
    if (preferences.get_bool("ignore_inodes", ignore_inodes))
        set_ignore_inodes(ignore_inodes);
}

std::vector<std::string> ignored_packages_setting(const settings& preferences) {
    std::vector<std::string> names;
    preferences.get_string_array("ignored_packages", names);
    std::erase_if(names, [](const std::string& name) {
        return name.empty() || substring(name).equals_nocase("Default") ||
               substring(name).equals_nocase("User");
    });
    return names;
}

void apply_package_compatibility(resource_loader& resources, std::vector<std::string>& names) {
    static const std::string package = "BracketHighlighter";
    const bool listed = std::find(names.begin(), names.end(), package) != names.end();
    if (resources.exists("Packages/BracketHighlighter/bh_search.py")) {
        if (resources.exists("Packages/BracketHighlighter/.compat_flag_3067") || listed)
            return;
        log_stream()
            << "ignoring incompatible BracketHighlighter package, please update to a newer version of "
               "BracketHighlighter";
        names.push_back(package);
        global_settings.bracket_highlighter_forced = true;
        return;
    }
    // Reached when the script is not found, for instance because the folder filter now hides the
    // package. Without the flag the name would drop out of the list and the package would come
    // back.
    if (global_settings.bracket_highlighter_forced && !listed)
        names.push_back(package);
}

bool ignore_loop_guard::accept_change() {
    const double now = static_cast<double>(clock_.now_ms()) / 1000.0;
    const double elapsed = now - last_change_seconds_;
    // Stored for refused changes too, so the pause is measured from the last attempt, not the last
    // accepted change.
    last_change_seconds_ = now;
    if (elapsed > 2.0) {
        quick_changes_ = 0;
        return true;
    }
    // Compares the count before raising it: quick changes that find 0 to 10 pass, which makes
    // eleven, and the twelfth finds 11 and is refused.
    return quick_changes_++ < 11;
}

std::string ignored_packages_cache_path(const std::string& cache_path) {
    return cache_path + "/Default/Ignored Packages.cache";
}

bool write_ignored_packages_cache(const std::string& cache_path, const std::vector<std::string>& names) {
    value::array elements;
    for (const std::string& name : names)
        elements.emplace_back(name);
    inline_buffer text;
    value(std::move(elements)).write_json(text);
    const std::string path = ignored_packages_cache_path(cache_path);
    create_directories(path_directory(path).to_string());
    if (write_file(path.c_str(), text.data(), text.size(), write_file_atomic))
        return true;
    log_stream() << "Unable to write " << path;
    return false;
}
