/*
 * Records what the control tree does to a control, so that a test can check it afterwards. Input,
 * hover and command calls go through note into the log, while layout, state and draw passes only
 * raise counters. The answers come from public fields that the test sets beforehand, such as the
 * lists of event kinds to take. Callbacks let a test act from inside a draw or a command.
 */
#include "ui/window/support/test_control.h"

#include <algorithm>

#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "render/px_render_context.h"

namespace {

bool listed(const std::vector<int32_t>& kinds, int32_t kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

} // namespace

std::string event_kind_word(int32_t kind) {
    switch (kind) {
    case px_event_key:
        return "key";
    case px_event_char:
        return "char";
    case px_event_mouse_button:
        return "button";
    case px_event_mouse_move:
        return "move";
    case px_event_mouse_leave:
        return "leave";
    case px_event_touch:
        return "touch";
    case px_event_scroll:
        return "scroll";
    case px_event_file_drop:
        return "drop";
    default:
        return "kind" + std::to_string(kind);
    }
}

void test_control::set_color(rgba8 c) {
    color = c;
    invalidate();
}

// Only a taken event is noted here, whereas handle_event notes each one it gets, taken or not.
bool test_control::preview_event(const px_event_t& event) {
    const bool taken = listed(preview_takes, event.kind);
    if (taken)
        note("preview " + event_kind_word(event.kind));
    return taken;
}

bool test_control::handle_event(const px_event_t& event) {
    note(event_kind_word(event.kind));
    return listed(handler_takes, event.kind);
}

bool test_control::mouse_enter() {
    note("enter");
    return false;
}

bool test_control::mouse_hover(vec2 point) {
    note("hover");
    hovers.push_back(point);
    return true;
}

bool test_control::mouse_exit() {
    note("exit");
    return false;
}

bool test_control::run_command(substring command, const value& args, const context_variable_map&) {
    if (!takes_commands)
        return false;
    std::string text(command.data(), command.size());
    // Arguments are appended as JSON after a space, so "open" with {"a":1} is recorded as both
    // together; null arguments leave the bare name.
    if (!args.is_null()) {
        inline_buffer json;
        args.write_json(json);
        text += " " + std::string(json.data(), json.size());
    }
    commands.push_back(text);
    note("command " + text);
    // Runs last, so the callback already finds the command in commands and in the log.
    if (on_command)
        on_command();
    return true;
}

bool test_control::cursor_at(vec2, int32_t& out) {
    // A negative cursor means no answer, and out is left untouched.
    if (cursor < 0)
        return false;
    out = cursor;
    return true;
}

void test_control::on_layout() {
    ++layouts;
    // Marking itself dirty inside its own pass asks for another one each time, so layout never
    // settles while the flag is set.
    if (always_relayout)
        mark_layout_dirty();
}

void test_control::on_update_state() {
    ++state_updates;
    if (always_restate)
        mark_state_dirty();
}

void test_control::draw(px_render_context& context, rect) {
    ++draws;
    if (on_draw)
        on_draw();
    // Checked after the count and the callback, so a transparent control, the default, still
    // reports its draws.
    if (color.alpha() == 0)
        return;
    rect r = local_rect();
    rect_style fill;
    fill.color = color;
    context.draw_rect(&r, fill);
}
