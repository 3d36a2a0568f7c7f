// What this build calls its platform to the update service, and the service's build-time values.
#pragma once

#include "core/system/build_number.h"

inline constexpr const char* update_platform_suffix = "_linux";
inline constexpr const char* update_platform_arch_suffix = "_linux_x64";
// The query of the automatic and the window's check (the build number, platform and processor).
inline constexpr auto update_check_path_text =
    join_literals("/updates/stable_update_check?version=", program_build, "&platform=linux&arch=x64");
inline constexpr const char* update_check_path = update_check_path_text.data();

// The update service's host name, set when the program is built; empty in a plain build, whose
// checks then fail.
const char* update_service_host();
// Hexadecimal DER of the public key manifests must be signed with, set when the program is
// built; empty in a plain build, so that no manifest validates. Never a setting: packages carry
// settings, and a key they could replace would let them vouch for any download.
const char* update_signing_key();
