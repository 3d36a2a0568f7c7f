// What the key-binding and pointer-binding parsers share: reading members of a binding object,
// command texts with their JSON arguments, and the log line of a refused binding.
#pragma once

#include <string>

#include "core/json/json_value.h"

// The member of an object, or none.
const value* find_binding_member(const value& object, const char* key);
// Appends a space and the JSON text of the arguments, as a command text carries them.
void append_command_args(std::string& command_text, const value& args);
// "Unable to parse binding " and the binding as JSON.
void log_refused_binding(const value& binding);
