// Running the desktop's picker program, zenity, while our windows keep painting.
#pragma once

#include "platform/dialog/picker_rules.h"

#include <string>

// Where zenity is on PATH; empty when it is not installed.
std::string zenity_program();

// Runs the program with the request's arguments in a nested loop until it ends. Exit 0 answers its
// paths (none when it printed none), exit 1 is a cancel, any other code (or a failed start) is logged
// as "Error showing <what> dialog: " with the code and answers nothing.
px_paths_answer run_zenity_picker(const std::string& program, const picker_request& request,
                                  const char* what);
