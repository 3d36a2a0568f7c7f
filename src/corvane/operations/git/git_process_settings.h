// What a git child process takes from the application's settings, copied whole into every run.
#pragma once

#include "corvane/operations/settings/preference_defaults.h"

#include <string>
#include <utility>
#include <vector>

// One variable a git process gets on top of the inherited environment.
struct environment_variable {
    environment_variable(std::string variable_name, std::string variable_value)
        : name(std::move(variable_name)), value(std::move(variable_value)) {}

    std::string name;
    std::string value;
};

// Filled from the "git_binary", "ssh_path", "editor_path", "editor_wait_args", "git_env" and
// "editor_argument_format" settings. Every run copies it, so a later settings change never reaches
// a running process.
struct git_process_settings {
    std::string git_binary;  // "bundled", "system", empty, or a path
    std::string ssh_path;    // GIT_SSH when not empty
    std::string editor_path; // user-defined commands' GIT_EDITOR; Quillon when not set
    std::string editor_wait_args = prefs::editor_wait_args.default_value;
    std::vector<environment_variable> git_env; // repository operations only
    // The editor files open in: "editor_path" alone, no fallback; "system" is the desktop's handler.
    std::string editor_executable;
    std::string editor_argument_format = prefs::editor_argument_format.default_value;
};
