// Command texts (a name, then optionally one space and the arguments as JSON) as key bindings,
// pointer bindings, menus and links store them, and the "event" arguments that pointer-driven
// commands receive.
#pragma once

#include <cstdint>
#include <string>

#include "core/json/json_value.h"
#include "core/text/substring.h"
#include "platform/geometry.h"

// The name runs to the first space; what follows it must parse as JSON into args. Without a space
// the whole text is the name, args keeps what the caller put there, and an empty text fails.
bool split_command_string(substring text, std::string& name, value& args);
// As split_command_string; a text that does not split logs "Unable to parse command: " and the text.
bool split_command_string_or_log(substring text, std::string& name, value& args);

// The name, and a space and the compact JSON of args unless they are null or an empty object.
// buffer is emptied first; the result is its contents.
const std::string& format_command_string(substring name, const value& args, std::string& buffer);

// A clicked link's command with {"event": {"x", "y", "modifier_keys"}} in its arguments, unless
// they already hold an "event" (arguments that are not an object become one). A text that does not
// split comes back unchanged.
std::string make_event_args(substring command_text, vec2 position, uint32_t modifiers);

// Sets "x" and "y" to the position divided by the UI scale, so the values do not depend on it.
void set_event_position_args(value& object, double x, double y);
// Reads numeric "x" and "y" where present, then multiplies both by the UI scale.
void get_event_position_args(const value& args, double& x, double& y);
// As above with integer members; the products are truncated.
void get_event_position_args(const value& args, int32_t& x, int32_t& y);

// Sets "modifier_keys" to {"shift", "ctrl", "primary", "alt", "super"}: true for each held key
// (control sets both "ctrl" and "primary"); keys not held are absent.
void make_modifier_keys_value(value& object, uint32_t modifiers);

// Tells every command of a menu (and its children, at any depth) where the menu was opened: an
// item with a string "command" gets args {"event": event} or has "event" set in its object args.
void set_menu_event_args(value& menu, const value& event);
