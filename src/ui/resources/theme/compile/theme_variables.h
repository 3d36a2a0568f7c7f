// The "variables" of theme files while a theme compiles: whole-value references ("var(name)") and
// the colour expressions that palette-name arrays stand for.
#pragma once

#include "ui/resources/errors/load_error.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class value;

// A value after substitution, with the file it came from.
struct theme_resolved_value {
    const value* resolved = nullptr;
    const std::string* path = nullptr;
};

// Where the chain of references from a variable ends, worked out once per compile: a long chain
// used many times is walked once.
struct theme_variable_resolution {
    bool known = false;
    theme_resolved_value end;
    // The name reported at the end, empty when the chain ends cleanly.
    std::string_view failed_name;
};

// A definition views a value of the compiled files and the path of its file; both outlive the compile.
struct theme_variable {
    const value* definition = nullptr;
    const std::string* path = nullptr;
    mutable theme_variable_resolution resolution;
};

using theme_variable_map = std::map<std::string, theme_variable, std::less<>>;

// A string "var(name)" of a defined name is replaced by that variable's value, again and again while
// the result is such a reference. An undefined name that is not a palette variable is reported (at
// the reference) and the reference stays. A chain that comes back to a name it passed through stops
// there with the same report, so that a theme file cannot send the compile round forever.
theme_resolved_value resolve_theme_variable(const theme_variable_map& variables, const value& v,
                                            const std::string& path, std::vector<load_error>& errors);

// The name between "var(" and ")" of a whole-value reference; false for any other value.
bool theme_variable_reference(const value& v, std::string_view& name);

// The colour text a variable's value stands for: a colour array as "#rrggbb" (and "aa" unless
// opaque), a palette-name array as a color() expression over the palette variable, a string as it
// is. False for anything else.
bool theme_variable_color_text(const value& v, std::string& out);
