// The application's window colours, taken from the colour scheme the settings name.
#pragma once

#include "core/base/color.h"
#include "core/memory/ref_counted.h"

#include <array>

class settings;
class text_control_environment;

// foreground, background, accent, redish, orangish, yellowish, greenish, cyanish, bluish, purplish,
// pinkish, in that order.
std::array<rgba8, 11> color_scheme_globals(const SP<settings>& values, text_control_environment& environment);
