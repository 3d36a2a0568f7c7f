// Theme-dependent settings: layering a file over its theme's companion and the diff settings'
// effect on the theme.
#include "corvane/app/startup/diff_theme_settings.h"

#include "corvane/app/startup/app_loader.h"
#include "text/syntax/schemes/selector_styler.h"
#include "text/syntax/schemes/styler_manager.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/theme/compiled_theme.h"
#include "ui/resources/theme/theme_font_setting.h"

// Ties settings files to the current theme and pushes the diff settings into it. Layering makes
// the theme's companion file the sole parent of a settings file and notifies listeners; if the
// companion is already a parent it returns early, so repeated calls are cheap and send no notice.
// The diff settings are then read through those parents, so layering has to come before applying
// them.
void layer_theme_settings(settings_loader* files, const std::string& file_name,
                          const std::string& theme_name) {
    if (!files)
        return;
    SP<settings> layered = files->load(file_name);
    SP<settings> companion = files->load(theme_settings_companion(file_name, theme_name));
    if (!layered || !companion || layered->has_parent(companion))
        return;
    layered->detach_parents();
    layered->add_parent(companion);
    layered->notify_changed();
}

// Returns a fresh object each time, with the two files as parents. Without a loader it is empty,
// and callers fall back to their own defaults.
SP<settings> diff_settings(settings_loader* files) {
    SP<settings> d = make_sp<settings>();
    if (files) {
        d->add_parent(files->load("Diff.velvane-settings"));
        d->add_parent(files->load("Diff - Theme.velvane-settings"));
    }
    return d;
}

void apply_diff_settings(compiled_theme* theme, settings_loader* files, text_control_environment* environment,
                         const SP<settings>& preferences, bool with_font_face) {
    if (!theme)
        return;
    SP<settings> d = diff_settings(files);
    if (environment && environment->styler_manager) {
        std::string scheme = default_diff_color_scheme;
        d->get_string("color_scheme", scheme);
        SP<Styler> styler = environment->styler_manager->load_color_scheme(scheme);
        // A scheme that gives no styler leaves the theme's present palette in place; the font
        // settings below still apply.
        if (styler) {
            const scheme_globals& g = styler->selector_styler().globals;
            // The order here is the palette's index order. There must be palette_entry_count
            // colours: a larger count would leave null pointers for the loop to follow.
            const color* entries[palette_entry_count] = {
                &g.foreground, &g.background, &g.accent, &g.redish,   &g.orangish, &g.yellowish,
                &g.greenish,   &g.cyanish,    &g.bluish, &g.purplish, &g.pinkish};
            theme_palette palette{};
            for (int32_t i = 0; i < palette_entry_count; ++i)
                palette[size_t(i)] = entries[i]->to_rgba8();
            theme->set_palette(palette);
        }
    }
    // Remains 11 when the diff settings give no size.
    float font_size = 11;
    d->get_float("font_size", font_size);
    theme->set_font_size(font_size);
    if (preferences)
        theme->set_font_options(get_theme_font_options(*preferences));
    std::string face;
    if (with_font_face && d->get_string("font_face", face))
        theme->set_font_face(face);
}
