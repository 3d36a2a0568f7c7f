// The built-in base theme every load compiles first, under the path "{memory}/Base.velvane-theme".
#pragma once

#include "core/text/substring.h"

// The embedded JSON text: an array of rules.
substring base_theme_text();
inline constexpr const char* base_theme_path = "{memory}/Base.velvane-theme";
