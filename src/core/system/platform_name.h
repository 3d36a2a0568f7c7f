// The name this build answers to wherever a file or rule picks a platform: command visibility,
// menu and settings variants, the update check.
#pragma once

#include <string_view>

inline constexpr std::string_view platform_name = "Linux";
