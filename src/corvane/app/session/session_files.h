// The session files of the state folder: their names, the build that writes them, and which of the
// two trees read at start-up a restore uses.
#pragma once

#include "core/json/json_value.h"
#include "core/system/build_number.h"

#include <cstdint>
#include <string>

// The build number every session is written with; an older one shows the release notes.
inline constexpr int64_t session_build = program_build_number;

inline constexpr const char* session_file_suffix = "/Session.velvane_session";
inline constexpr const char* auto_save_file_suffix = "/Auto Save Session.velvane_session";
inline constexpr const char* auto_save_temp_file_suffix = "/Auto Save Temp Session.velvane_session";
inline constexpr const char* backup_session_file_suffix = "/Backup Session.velvane_session";

// How long after the first change the auto-save is written.
inline constexpr int auto_save_delay_ms = 120000;

// The state folder followed by the suffix; empty without a state folder.
std::string session_file_path(const std::string& state_directory, const char* suffix);

// The auto-save (primary) when it is an object with a non-empty "windows" array; else the regular
// session (fallback).
const value& choose_session_tree(const value& primary, const value& fallback);
