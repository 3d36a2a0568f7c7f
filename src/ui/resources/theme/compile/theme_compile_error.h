// Compile errors of theme files: load errors without an action, placed at the offending value.
#pragma once

#include "ui/resources/errors/load_error.h"

#include <string>
#include <vector>

class value;

// The place is the line and column the JSON reader stored in `at`; none for values made by code.
void add_theme_compile_error(std::vector<load_error>& errors, const std::string& path, const value& at,
                             std::string message);
