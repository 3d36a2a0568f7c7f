// The theme-dependent settings every loader of the program applies: a settings file layered over
// its theme's companion, and the diff colour scheme's palette, font size and options on the theme.
#pragma once

#include "core/memory/ref_counted.h"

#include <string>

class compiled_theme;
class settings;
class settings_loader;
class text_control_environment;

// The diff views' colour scheme when "color_scheme" is unset.
inline constexpr const char* default_diff_color_scheme = "Ondrel.velvane-color-scheme";
// The theme when "theme" is unset.
inline constexpr const char* default_theme_name = "Corvane.velvane-theme";

// Makes the theme's companion of the file (see theme_settings_companion) its only parent, once.
void layer_theme_settings(settings_loader* files, const std::string& file_name,
                          const std::string& theme_name);

// "Diff" with "Diff - Theme" over it.
SP<settings> diff_settings(settings_loader* files);

// The diff colour scheme's globals as the theme's palette (when the environment has schemes),
// "font_size" (11 unset) and the preferences' font options; with_font_face also the diff
// settings' "font_face" when set.
void apply_diff_settings(compiled_theme* theme, settings_loader* files, text_control_environment* environment,
                         const SP<settings>& preferences, bool with_font_face);
