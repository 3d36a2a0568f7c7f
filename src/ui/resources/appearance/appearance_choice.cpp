/*
 * Resolves the theme and color scheme settings to file names through one shared routine, to which
 * each public function passes its own three keys.
 */
#include "ui/resources/appearance/appearance_choice.h"

#include "platform/px_platform.h"
#include "ui/resources/settings/settings.h"

namespace {

struct appearance_keys {
    const char* chosen;
    const char* dark;
    const char* light;
};

bool resolve(const settings& from, const appearance_keys& keys, std::string& name, substring default_name) {
    from.get_string(keys.chosen, name);
    if (name == "auto")
        from.get_string(px_system_uses_dark_theme() ? keys.dark : keys.light, name);
    // "auto" is still there when the dark or light key is absent or itself says "auto"; both cases
    // end at the default, as an empty name does.
    if (!name.empty() && name != "auto")
        return true;
    name = default_name.to_string();
    return false;
}

} // namespace

bool resolve_theme_setting(SP<settings> from, std::string& name, substring default_name) {
    return resolve(*from, {"theme", "dark_theme", "light_theme"}, name, default_name);
}

bool resolve_color_scheme_setting(SP<settings> from, std::string& name, substring default_name) {
    return resolve(*from, {"color_scheme", "dark_color_scheme", "light_color_scheme"}, name, default_name);
}
