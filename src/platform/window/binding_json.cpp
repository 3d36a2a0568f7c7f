// Shared pieces of the binding-file parsers.
#include "platform/window/binding_json.h"

#include "core/base/log.h"
#include "core/text/inline_buffer.h"

// Looks up members of a binding object and renders JSON values as text for a command or a log
// line. The pointer returned here refers into the object's own members, so it must not outlive
// that entry.
const value* find_binding_member(const value& object, const char* key) {
    const auto found = object.members().find(key);
    return found == object.members().end() ? nullptr : &found->second;
}

void append_command_args(std::string& command_text, const value& args) {
    inline_buffer json;
    args.write_json(json);
    command_text += ' ';
    command_text.append(json.data(), json.size());
}

void log_refused_binding(const value& binding) {
    inline_buffer json;
    binding.write_json(json);
    log_stream() << "Unable to parse binding " << json.str();
}
