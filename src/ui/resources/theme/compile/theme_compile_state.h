// What one theme compile works with: the theme it fills, the settings rule conditions read, the
// variables of all files, and the two colour-variable tables colour text is tried against.
#pragma once

#include "ui/html/css/css_variable_table.h"
#include "ui/resources/errors/load_error.h"
#include "ui/resources/theme/compile/theme_variables.h"

#include <deque>
#include <vector>

class compiled_theme;
class settings;

struct theme_compile_state {
    compiled_theme& theme;
    const settings& current;
    std::vector<load_error>& errors;
    theme_variable_map variables;
    // The theme's own colour variables: colour text that evaluates against them alone is constant.
    css_variable_table own_colors;
    // The same with stand-ins for the palette variables the theme does not define: colour text that
    // needs them to evaluate depends on the palette.
    css_variable_table probe_colors;
    // The stand-ins' declarations.
    std::deque<css_declaration> palette_stand_ins;
};
