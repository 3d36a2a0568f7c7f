// The theme compiler: parsed theme files, in levels, into the rules, class index, colour variables,
// textures and settings record of a new theme.
#pragma once

#include "core/json/json_value.h"
#include "ui/resources/errors/load_error.h"

#include <string>
#include <vector>

class compiled_theme;
class settings;

struct theme_file {
    std::string path;
    // Null for a file that could not be read or parsed.
    value document;
};

// The files of one theme name, in resource lookup order.
using theme_level = std::vector<theme_file>;

// Compiles the levels, nearest first (the override, the requested theme, the theme it extends, ...,
// the base last), into the theme, which must be new. Later levels are compiled first, so nearer
// ones come later in application order and win. Rule conditions read `current`; compile errors are
// appended to `errors`, which may already hold the loading errors, and the whole list is logged.
// Ends by finishing the compile's pending step. Main thread.
void load_from_values(compiled_theme& theme, const std::vector<theme_level>& levels, const settings& current,
                      std::vector<load_error>& errors);
