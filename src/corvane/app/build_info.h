// What this build calls its platform and architecture in the start-up log and to the crash
// reporter.
#pragma once

inline constexpr const char* build_platform = "linux";
inline constexpr const char* build_architecture = "x64";
