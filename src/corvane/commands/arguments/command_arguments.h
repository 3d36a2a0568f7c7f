// How repository commands read their JSON arguments: texts with or without the expansion of the
// command's context variables, and booleans with a default.
#pragma once

#include "core/base/context_variables.h"
#include "core/json/json_value.h"
#include "ostrel/objects/object_id.h"

#include <string>
#include <string_view>

class inline_buffer;

// The text member `key` of an argument object. A text without "$" is taken as it stands, even when
// empty, and answers true; a text with "$" is expanded against the context variables and answers
// true only when the expansion is not empty. A missing member, a member that is not a text or
// arguments that are not an object leave `out` unchanged and answer false.
bool find_expanded_string(const value& args, const context_variable_map& context, std::string_view key,
                          std::string& out);

// The member `key` of an argument object, or null when missing or when args is no object.
const value* find_member(const value& args, std::string_view key);

// The text member `key` as it stands, or null when missing or not a text.
const std::string* find_plain_string(const value& args, std::string_view key);

// find_expanded_string's text, empty when that answers false.
std::string expanded_text(const value& args, const context_variable_map& context, std::string_view key);

// The text member `key` as it stands, empty when missing or not a text.
std::string plain_text(const value& args, std::string_view key);

// The boolean member `key`; a missing member or one of another kind gives the default.
bool read_bool(const value& args, std::string_view key, bool fallback);

// Whether a step's entry is a text that is not empty.
bool is_non_empty_text(const value& entry);

// find_expanded_string's text as an object id: exactly 40 hexadecimal digits, else the zero id.
ostrel::object_id expanded_id(const value& args, const context_variable_map& context, std::string_view key);

// The text member `key` (expanded) read as a base-10 number by its leading digits: 0 when it has
// none or is missing.
int32_t expanded_decimal(const value& args, const context_variable_map& context, std::string_view key);
