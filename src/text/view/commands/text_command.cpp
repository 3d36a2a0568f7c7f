// The text-command frame and the function-wrapping commands.
#include "text/view/commands/text_command.h"

#include "core/text/inline_buffer.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/skyline_text_control.h"

namespace {

// Carries a command from its JSON arguments to an edit of the buffer and a redraw. The arg_
// readers share one lookup that yields null for a non-object or a missing key, so callers need not
// check the shape first. text_command::run brackets the body with begin_edit and end_edit, while
// xbound_command::run leaves them out.
const value* argument_member(const value& args, const char* key) {
    if (!args.is_object())
        return nullptr;
    auto found = args.members().find(key);
    return found == args.members().end() ? nullptr : &found->second;
}

} // namespace

std::string text_command_string(const char* name, const value& args) {
    std::string out = name;
    // Only null is left out: {} is still written, giving "reindent {}".
    if (args.is_null())
        return out;
    inline_buffer json;
    args.write_json(json);
    out += ' ';
    out.append(json.data(), json.size());
    return out;
}

bool arg_bool(const value& args, const char* key, bool fallback) {
    const value* v = argument_member(args, key);
    return v && v->is_boolean() ? v->boolean_value() : fallback;
}

double arg_number(const value& args, const char* key, double fallback) {
    const value* v = argument_member(args, key);
    // Preset so that a missing or non-numeric argument returns the fallback.
    double out = fallback;
    if (v && (v->is_integer() || v->is_floating()))
        v->get_double(out);
    return out;
}

bool arg_string(const value& args, const char* key, std::string& out) {
    const value* v = argument_member(args, key);
    if (!v || !v->is_string())
        return false;
    out = v->string_value();
    return true;
}

void text_command::run(const value& args) {
    // Both references are counted, so the view and buffer last until end_edit even if the body
    // makes the control let go of them.
    const SP<TextBufferView> view(&control_->view());
    const SP<TextBuffer> buffer(&view->buffer());
    buffer->begin_edit(text_command_string(name(), args));
    // Calls the virtual two-argument overload, the body.
    run(view, args);
    buffer->end_edit(view.get(), allows_coalescing(), keeps_unchanged_group());
    control_->invalidate();
}

void bound_text_command::run(const SP<TextBufferView>& view, const value&) {
    function_(view);
}

void xbound_command::run(const value&) {
    const SP<TextBufferView> view(&control_->view());
    function_(view);
    control_->invalidate();
}
