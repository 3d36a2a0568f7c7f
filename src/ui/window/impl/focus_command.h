// Running a command by name along a window's focus chain, with the chain's context variables.
#pragma once

#include "core/text/substring.h"

class control;
class value;

// True when a control of the chain ran it.
bool run_command_on_focus_chain(control& root, substring name, const value& args);
