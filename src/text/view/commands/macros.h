// Macros: the one recorded macro of the process, and playing a list of command objects on a text
// control inside the undo group that is open around the playing command.
#pragma once

#include "core/json/json_value.h"

#include <vector>

class skyline_text_control;

// {"command": name, "args": arguments} objects, replaced by the next recording that caught a command.
std::vector<value>& recorded_macro();

// Runs each element's command through the control's lookup when it is enabled; elements without a
// command name, and unknown names, are logged and skipped.
void run_macro_commands(skyline_text_control& control, const std::vector<value>& commands);
