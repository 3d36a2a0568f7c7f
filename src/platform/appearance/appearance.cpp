// Dark mode, its changes, the caption colours and fonts.
#include "platform/px_appearance.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "platform/appearance/font_name_setting.h"
#include "platform/font/font_lookup.h"
#include "platform/menu/main_menu.h"
#include "platform/menu/px_menu.h"
#include "platform/px_platform.h"
#include "platform/registry/window_registry.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"

namespace {

// Decides whether each window is dark or light and carries that decision to frames, menu bars,
// caption colours and caption fonts. A window's own title bar style wins over the system setting,
// which is queried once and then kept until a change is reported. Style changes and system changes
// both end in px_apply_app_theme, which compares the window's mode with the last one applied and
// updates either that window or the whole set. The state is one function-local static shared by
// all these functions.
struct appearance_state {
    int generation = 10;
    std::optional<bool> system_dark;
    std::function<void()> changed;
    // The mode the windows were last given as a whole; none before the first application.
    std::optional<bool> applied_dark;
};

appearance_state& state() {
    static appearance_state s;
    return s;
}

constexpr rgba8 opaque_black{0xFF000000};
constexpr rgba8 opaque_white{0xFFFFFFFF};
constexpr rgba8 dark_inactive_caption{0xFF2B2B2B};

} // namespace

int px_windows_generation() {
    return state().generation;
}

// Values below 10 make px_title_bar_inset return the full top frame, without giving a pixel row to
// the resize band.
void px_set_windows_generation(int generation) {
    state().generation = generation;
}

bool px_system_dark_setting() {
    if (!state().system_dark)
        state().system_dark = px_system_uses_dark_theme();
    return *state().system_dark;
}

void px_set_appearance_changed_callback(std::function<void()> callback) {
    state().changed = std::move(callback);
}

bool px_window_is_dark(const px_window_t* window) {
    if (window) {
        if (window->title_bar_style == px_title_bar_style_dark)
            return true;
        if (window->title_bar_style == px_title_bar_style_light)
            return false;
    }
    return px_system_dark_setting();
}

px_title_bar_style_t px_title_bar_style(const px_window_t* window) {
    return window ? window->title_bar_style : px_title_bar_style_system;
}

void px_set_title_bar_style(px_window_t* window, px_title_bar_style_t style) {
    if (!px_window_alive(window) || window->title_bar_style == style)
        return;
    // Stored before the theme is applied, because px_window_is_dark reads it from the window.
    window->title_bar_style = style;
    px_apply_app_theme(window);
}

namespace {

// The frame follows the mode, and so does a menu bar the window shows: it is built again.
void set_dark_frame(px_window_t* window, bool dark) {
    px_state.backend->set_dark_frame(window, dark);
    if (px_window_alive(window) && window->menu_bar)
        px_set_menu_bar(window, px_main_menu());
}

} // namespace

void px_apply_app_theme(px_window_t* window) {
    if (!px_state.backend)
        return;
    const bool dark = px_window_is_dark(window);
    // An empty applied_dark equals neither mode, so the first application always takes the full
    // pass below.
    if (state().applied_dark == dark) {
        if (px_window_alive(window))
            set_dark_frame(window, dark);
        return;
    }
    state().applied_dark = dark;
    // Each window gets its own mode, not the one that started the pass: with dark just applied, a
    // window styled light still gets a light frame.
    for (px_window_t* each : px_windows())
        if (px_window_alive(each) && !each->popup && !(each->flags & px_window_menu_bar))
            set_dark_frame(each, px_window_is_dark(each));
}

void px_system_dark_setting_changed(px_window_t* window, bool dark) {
    // Read before the new value is stored; afterwards the comparison would always find them equal
    // and stop.
    const bool before = px_system_dark_setting();
    state().system_dark = dark;
    px_state.system_dark = dark;
    if (before == dark)
        return;
    px_apply_app_theme(window);
    if (state().changed) {
        // The callback may replace itself.
        auto changed = state().changed;
        changed();
    }
}

void px_forget_appearance() {
    // The generation returns to 10, the callback is dropped, and the next query asks the platform
    // again.
    state() = appearance_state{};
}

px_title_bar_colors px_system_accent_color() {
    // No compositor colours here: the caption follows the dark setting, without the accent colour.
    const bool dark = px_system_dark_setting();
    px_title_bar_colors colors;
    colors.active_background = dark ? opaque_black : opaque_white;
    colors.active_text = dark ? opaque_white : opaque_black;
    // Only dark mode sets inactive captions apart, by a grey background; in light mode both states
    // look the same.
    colors.inactive_background = dark ? dark_inactive_caption : opaque_white;
    colors.inactive_text = dark ? opaque_white : opaque_black;
    return colors;
}

px_font* px_default_ui_font() {
    return px_get_font("system", 12, font_option::directwrite);
}

px_font* px_caption_font(px_window_t* window) {
    if (!window)
        return px_default_ui_font();
    if (window->caption_font)
        return window->caption_font;
    px_font* font = nullptr;
    if (px_state.backend) {
        const auto settings = px_state.backend->desktop_settings();
        if (auto name = settings.find("Gtk/FontName");
            name != settings.end() && name->second.kind == xsettings_value::text)
            if (auto parsed = parse_font_name_setting(name->second.string))
                font = px_get_font(parsed->face.c_str(), float(parsed->pixels),
                                   parsed->options | font_option::directwrite);
    }
    // The fallback is kept too, so later calls return this font without reading the desktop
    // settings again while the field stays set.
    window->caption_font = font ? font : px_default_ui_font();
    return window->caption_font;
}
