// The appearance settings "theme" and "color_scheme" resolved to file names. Either may say "auto",
// which follows the desktop's dark setting through the "dark_…" and "light_…" keys.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"

#include <string>

class settings;

// Reads "theme" into name (left as it is when the key is absent or not text); "auto" (exact case)
// reads "dark_theme" or "light_theme" the same way. True with a file name; otherwise name becomes
// default_name and the answer is false.
bool resolve_theme_setting(SP<settings> from, std::string& name, substring default_name);
// The same over "color_scheme", "dark_color_scheme" and "light_color_scheme".
bool resolve_color_scheme_setting(SP<settings> from, std::string& name, substring default_name);
