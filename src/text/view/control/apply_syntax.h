// The control's set-syntax operation, shared by the syntax commands and the first paste into an
// empty buffer.
#pragma once

#include <string>

class skyline_text_control;

// The settings layers of the syntax (a "scope:" argument names it by its top-level scope), then
// "syntax" itself, and the observers told.
void apply_syntax(skyline_text_control* control, const std::string& argument);
