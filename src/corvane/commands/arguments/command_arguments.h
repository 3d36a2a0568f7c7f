// How repository commands read their JSON arguments: texts with or without the expansion of the
// command's context variables, and booleans with a default.
#pragma once

#include "core/base/context_variables.h"
#include "core/json/json_value.h"

#include <string>
#include <string_view>

// The text member `key` of an argument object. A text without "$" is taken as it stands, even when
// empty, and answers true; a text with "$" is expanded against the context variables and answers
// true only when the expansion is not empty. A missing member, a member that is not a text or
// arguments that are not an object leave `out` unchanged and answer false.
bool find_expanded_string(const value& args, const context_variable_map& context, std::string_view key,
                          std::string& out);

// The text member `key` as it stands, or null when missing or not a text.
const std::string* find_plain_string(const value& args, std::string_view key);

// The boolean member `key`; a missing member or one of another kind gives the default.
bool read_bool(const value& args, std::string_view key, bool fallback);
