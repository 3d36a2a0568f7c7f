// $-variables (commit, short_commit, head, ref, tag_name ...) expanded inside the arguments of
// context-menu commands.
#pragma once

#include "core/json/json_value.h"

#include <map>
#include <string>

using menu_variables = std::map<std::string, std::string>;

// The text with its variables replaced. A text the expansion cannot read (a stray "$" in a ref or
// a message) is kept as written, so a command never runs with an argument silently emptied.
std::string expand_menu_argument(const menu_variables& variables, const std::string& text);
// Every string inside the value, at any depth, expanded in place; other values stay.
void expand_menu_arguments(const menu_variables& variables, value& arguments);
