// Splitting and writing command texts, and the arguments that tell a command where it was invoked.
#include "platform/window/command_string.h"

#include "core/base/log.h"
#include "core/json/json_reader.h"
#include "core/text/inline_buffer.h"

#include "platform/pixel_snap.h"
#include "platform/px_event.h"

// Converts command texts to and from a name plus JSON arguments, and edits those arguments to
// carry the position and modifier keys of an event. Splitting cuts at the first space only, so
// spaces inside the JSON are harmless. Link commands are split, given an "event" and written out
// again, while menus get the event set directly in their parsed items. Positions are divided by
// the UI scale when stored and multiplied by it when read, so both sides must go through the
// matching pair of functions.
bool split_command_string(substring text, std::string& name, value& args) {
    const char* space = text.find_char(' ');
    if (!space) {
        name = text.to_string();
        return !text.empty();
    }
    // The name is assigned before the JSON is parsed, so a failed parse leaves it changed while
    // args keeps its earlier value.
    name.assign(text.begin, space);
    json_parse_result parsed = parse_json(substring(space + 1, text.end));
    if (!parsed)
        return false;
    args = std::move(parsed.document);
    return true;
}

bool split_command_string_or_log(substring text, std::string& name, value& args) {
    if (split_command_string(text, name, args))
        return true;
    log_stream() << "Unable to parse command: " << text.view();
    return false;
}

const std::string& format_command_string(substring name, const value& args, std::string& buffer) {
    buffer.assign(name.begin, name.length());
    // Null and empty arguments add no trailing space, so the result splits again as a bare name.
    if (args.is_null() || (args.is_object() && args.members().empty()))
        return buffer;
    inline_buffer json;
    args.write_json(json);
    buffer += ' ';
    buffer.append(json.data(), json.size());
    return buffer;
}

std::string make_event_args(substring command_text, vec2 position, uint32_t modifiers) {
    std::string name;
    value args;
    if (!split_command_string(command_text, name, args))
        return command_text.to_string();
    // A bare name leaves args as it was constructed, and JSON such as a number or an array cannot
    // hold members; either is replaced by an empty object here.
    if (!args.is_object())
        args = value::make_object();
    value::object& members = args.members();
    if (!members.contains("event")) {
        value event = value::make_object();
        event.members()["x"] = position.x;
        event.members()["y"] = position.y;
        make_modifier_keys_value(event, modifiers);
        members["event"] = std::move(event);
    }
    // Always the name and the arguments, even an empty object: the link asked for an event.
    inline_buffer json;
    args.write_json(json);
    return name + ' ' + json.str();
}

void set_event_position_args(value& object, double x, double y) {
    object.members()["x"] = x / ui_scale;
    object.members()["y"] = y / ui_scale;
}

namespace {

template <class Number, class Read>
void read_position_member(const value& args, const char* key, Number& out, Read read) {
    if (!args.is_object())
        return;
    const auto found = args.members().find(key);
    if (found == args.members().end())
        return;
    // Reading into a local keeps the caller's value when the member has the wrong type.
    Number read_value;
    if ((found->second.*read)(read_value))
        out = read_value;
}

} // namespace

// The scaling also applies to a value the caller passed in and no member replaced, so defaults
// must be given in unscaled units. At a scale of 1.5, a stored 100 becomes 150, and so does a
// default of 100.
void get_event_position_args(const value& args, double& x, double& y) {
    read_position_member(args, "x", x, &value::get_double);
    read_position_member(args, "y", y, &value::get_double);
    x *= ui_scale;
    y *= ui_scale;
}

// The cast drops the fraction towards zero: at a scale of 1.5, 33 gives 49.5 and then 49, and -33
// gives -49.
void get_event_position_args(const value& args, int32_t& x, int32_t& y) {
    read_position_member(args, "x", x, &value::get_int);
    read_position_member(args, "y", y, &value::get_int);
    x = static_cast<int32_t>(x * ui_scale);
    y = static_cast<int32_t>(y * ui_scale);
}

void make_modifier_keys_value(value& object, uint32_t modifiers) {
    value keys = value::make_object();
    value::object& held = keys.members();
    if (modifiers & px_mod_shift)
        held["shift"] = true;
    if (modifiers & px_mod_ctrl) {
        held["ctrl"] = true;
        held["primary"] = true;
    }
    if (modifiers & px_mod_alt)
        held["alt"] = true;
    if (modifiers & px_mod_super)
        held["super"] = true;
    // Set even when no key is held, so an earlier "modifier_keys" is replaced by an empty object.
    object.members()["modifier_keys"] = std::move(keys);
}

void set_menu_event_args(value& menu, const value& event) {
    if (!menu.is_array())
        return;
    for (value& item : menu.elements()) {
        if (!item.is_object())
            continue;
        value::object& members = item.members();
        const auto command = members.find("command");
        if (command != members.end() && command->second.is_string()) {
            const auto args = members.find("args");
            if (args == members.end()) {
                value wrapped = value::make_object();
                wrapped.members()["event"] = event;
                members["args"] = std::move(wrapped);
            } else if (args->second.is_object()) {
                // Overwrites an "event" already there, unlike make_event_args, which keeps it.
                args->second.members()["event"] = event;
            }
        }
        // Children are visited even when the item itself has no command, as with a plain submenu;
        // a value that is not an array ends the recursion.
        if (const auto children = members.find("children"); children != members.end())
            set_menu_event_args(children->second, event);
    }
}
