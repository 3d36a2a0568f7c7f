// What the live loader does when the preferences or a resource file change.
#include "core/base/log.h"
#include "platform/geometry.h"
#include "platform/px_dialog.h"
#include "platform/px_window.h"
#include "render/texture/texture_cache.h"
#include "ui/resources/app_loader/base_app_loader.h"
#include "ui/resources/app_loader/package_order.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/theme/compiled_theme.h"
#include "ui/resources/theme/load/load_theme.h"

#include <utility>

namespace {

// A reloaded image may be drawn anywhere.
void invalidate_every_window(std::uint32_t, void*) {
    for (px_window_t* window : px_windows()) {
        const vec2 size = px_get_client_size(window);
        // The cast drops fractions, so one is added to cover a partly filled last pixel: a width
        // of 800.5 gives 801.
        px_invalidate_rect(window, 0, 0, static_cast<int>(size.x) + 1, static_cast<int>(size.y) + 1);
    }
}

} // namespace

// The hook runs last, so a subclass finds the new values and the updated package list in place.
void base_app_loader::apply_global_settings() {
    read_global_setting_values(*preferences_);
    relink_widget_theme_settings();
    update_ignored_packages();
    on_global_settings_applied();
}

void base_app_loader::relink_widget_theme_settings() {
    const std::string theme = resolve_theme_name();
    // "Adaptive.velvane-theme" gives "Adaptive" and so the file "Widget -
    // Adaptive.velvane-settings"; a name without a dot is kept whole.
    const std::string stem = theme.substr(0, theme.rfind('.'));
    SP<settings> widget_theme = settings_loader_->load("Widget - Theme.velvane-settings");
    SP<settings> for_this_theme = settings_loader_->load("Widget - " + stem + ".velvane-settings");
    // This runs on every preferences change, so an existing link ends it here and listeners are
    // not notified for nothing.
    if (widget_theme->has_parent(for_this_theme))
        return;
    // The previous theme's settings must go first, or they would remain a parent beside the new
    // ones.
    widget_theme->detach_parents();
    widget_theme->add_parent(for_this_theme);
    widget_theme->notify_changed();
}

void base_app_loader::update_ignored_packages() {
    std::vector<std::string> names = ignored_packages_setting(*preferences_);
    apply_package_compatibility(*resources_, names);
    // Compared after the compatibility step because the stored list includes its addition. The
    // comparison is by position, so a mere reordering counts as a change.
    if (names == ignored_packages_)
        return;
    // A refused change keeps the list in force, so that the filter, the cache and the list agree.
    if (!loop_guard_.accept_change()) {
        px_show_error_message(nullptr, ignore_loop_message);
        return;
    }
    log_stream() << "ignored packages updated to: " << package_list_text(names);
    ignored_packages_ = std::move(names);
    write_ignored_packages_cache(config_.cache_path, ignored_packages_);
    // Set before the scan, so that the scan goes by the new list.
    resources_->set_folder_filter(ignored_packages_filter(ignored_packages_));
    scan_packages(false);
}

void base_app_loader::apply_overlay_scroll_bars() {
    std::string overlay = "system";
    preferences_->get_string("overlay_scroll_bars", overlay);
    // Only "enabled" gives true; "system", an absent key and any other text give false.
    theme_settings_->set_bool("overlay_scroll_bars", overlay == "enabled");
}

void base_app_loader::refresh_theme() {
    if (pending_steps_ != 0)
        return;
    const std::string name = resolve_theme_name();
    // Written before the reload test below, which reads theme_settings_ and would otherwise judge
    // the old value.
    apply_overlay_scroll_bars();
    if (current_theme_ && name == theme_name_ && !current_theme_->needs_reload(*theme_settings_))
        return;
    theme_name_ = name;
    load_theme(false);
}

void base_app_loader::file_modified(substring path) {
    if (pending_steps_ != 0)
        return;
    if (path.ends_with_nocase(".velvane-keymap"))
        reload_.keymap = true;
    if (path.ends_with_nocase(".velvane-mousemap"))
        reload_.mousemap = true;
    if (path.ends_with_nocase("/Main.velvane-menu"))
        reload_.menu = true;
    // Images are reloaded at once, file by file; the other kinds only raise a flag, so several
    // changed files of one kind in a batch cost a single load in end_changes.
    if (path.ends_with_nocase(".png"))
        px_reload_texture("res://" + path.to_string(), invalidate_every_window, nullptr);
    // The slash makes the whole file name match: for "A.velvane-theme", a path ending in
    // "/BA.velvane-theme" does not count.
    if (path.ends_with_nocase("/" + resolve_theme_name()))
        reload_.theme = true;
    if (current_theme_ && theme_has_source(*current_theme_, path))
        reload_.theme = true;
}

void base_app_loader::end_changes() {
    // The flags are cleared before any load starts, so changes reported from then on collect for
    // the next batch.
    const reload_flags flags = std::exchange(reload_, {});
    start_value_loads(flags.keymap, flags.mousemap, flags.menu, false);
    if (flags.theme)
        load_theme(false);
}
