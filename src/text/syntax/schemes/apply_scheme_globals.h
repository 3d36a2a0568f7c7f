// Reads a scheme's merged globals into its styler: every field with its default or derived value,
// the diff placeholder rules, the region rules and the CSS texts.
#pragma once

#include "text/syntax/schemes/scheme_values.h"
#include "text/syntax/schemes/selector_styler.h"

#include <string>

// Called once the scheme's rules are added; the first four rules must be the diff placeholders.
void apply_scheme_globals(SelectorStyler& styler, const scheme_document& document,
                          const scheme_variables& variables);

// name + "_foreground" into the style's base foreground, name + "_options" into its font style.
void read_highlight_options(const std::string& name, const scheme_document& document,
                            const scheme_variables& variables, color background, scope_style& style);

// A signed decimal: leading white space and a sign allowed, digits up to the first other character,
// clamped to the 32-bit limits; no digits read as 0.
int32_t parse_scheme_integer(const std::string& text);
