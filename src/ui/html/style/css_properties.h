// The CSS properties the engine understands: one declaration at a time into an element's working
// record, with "inherit", top-level var() and custom properties.
#pragma once

#include "ui/html/css/css_value.h"
#include "ui/html/css/css_variable_table.h"
#include "ui/html/style/style_state.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace zarirevu {

// For each custom property an element binds: the binding from before the element (null: none).
using css_variable_restore_list = std::vector<std::pair<substring, const css_declaration*>>;

// A property or value it does not accept leaves the state as it was.
void apply_css_declaration(const css_declaration& declaration, const style_state& parent_state,
                           const computed_style& parent_style, style_state& state,
                           css_variable_table& variables, css_variable_restore_list& restore);
// Puts back every binding the restore list holds, newest first.
void restore_css_variables(const css_variable_restore_list& restore, css_variable_table& variables);

// One value per target, or 1 to 4 spread by the side rule when targets has four; a colour that
// does not parse leaves its target alone.
void apply_css_colors(const css_value_list& values, const css_variable_table& variables,
                      argb_color* const* targets, std::size_t count);
void apply_css_lengths(const css_value_list& values, css_length* const* targets, std::size_t count);
// "none" 0, "solid" 1; other words leave the target alone.
void apply_border_styles(const css_value_list& values, std::int32_t* const* targets, std::size_t count);
// 1 to max_count components, each of a kind in mask.
bool css_values_all_of(const css_value_list& values, std::size_t max_count, std::uint32_t mask);

} // namespace zarirevu
