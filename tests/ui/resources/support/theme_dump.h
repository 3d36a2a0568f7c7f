// Compiled themes as text, for tests: rules with their selectors and values, the class index, the
// colour variables and the settings rule conditions read.
#pragma once

#include "ui/resources/errors/load_error.h"

#include <string>
#include <vector>

class compiled_theme;

namespace test_support {

// One line per rule and one per selector or value under it, then "index:", the variables by name and
// the settings read. Texture ids show as the texture's path; computed values show their argument and
// what they give now (which records the palette entries they read).
std::string dump_theme(const compiled_theme& theme);

// format_load_error of each error, one per line.
std::string dump_errors(const std::vector<load_error>& errors);

} // namespace test_support
