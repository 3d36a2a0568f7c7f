// Pointer bindings in a window: click counts, press and release commands, and wheel movement
// gathered into whole steps.
#include "ui/window/impl/window_pointer_automata_aspect.h"

#include <cmath>
#include <utility>

#include "core/base/log.h"
#include "platform/px_event.h"
#include "platform/window/command_string.h"
#include "platform/window/log_flags.h"
#include "platform/window/pointer_binding.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/dispatch.h"
#include "ui/window/impl/window_impl.h"

namespace {

// Double and triple clicks have bindings of their own; any other click is looked up as a single.
int32_t binding_count(int32_t click_count) {
    // Counts are folded before lookup, so a fourth quick click (count 4) finds the binding for
    // count 1.
    return click_count == 2 || click_count == 3 ? click_count : 1;
}

// Whole notches taken out of the total, which keeps its remainder (moved towards zero).
int32_t take_whole_steps(double& total) {
    // A total of -2.75 gives whole -2, leaves -0.75 and returns 2. The sign is lost in the result,
    // so a caller must read the direction from the total beforehand.
    const double whole = std::trunc(total);
    total -= whole;
    return static_cast<int32_t>(std::fabs(whole));
}

vec2 event_position(const px_event_t& event) {
    return event.kind == px_event_scroll ? event.scroll.position : event.button.position;
}

} // namespace

window_pointer_automata_aspect::window_pointer_automata_aspect(window_impl& w) : window_(w) {}

void window_pointer_automata_aspect::notify_event(px_event_t* event) {
    // The mark is only an address, so it must not outlive the event: a later event stored at the
    // same place would be taken for the one already handled.
    handled_ahead_ = nullptr;
    if (event->kind == px_event_mouse_button)
        press_button_ = 0;
}

std::optional<window_pointer_automata_aspect::bound_command>
window_pointer_automata_aspect::command_for_event(const px_event_t& event) {
    // The scroll and button lookups dereference the table without a check of their own and rely on
    // this one.
    if (!window_.pointer_bindings())
        return std::nullopt;
    if (event.kind == px_event_scroll)
        return command_for_scroll(event);
    if (event.kind == px_event_mouse_button)
        return command_for_button(event);
    return std::nullopt;
}

std::optional<window_pointer_automata_aspect::bound_command>
window_pointer_automata_aspect::command_for_scroll(const px_event_t& event) {
    // Movement adds up across events: three of 0.4 reach 1.2, which gives one step and leaves 0.2
    // for the next event.
    scroll_accumulated_.x += event.scroll.wheel_x;
    scroll_accumulated_.y += event.scroll.wheel_y;
    int32_t button = 0;
    int32_t steps = 0;
    // Vertical movement first; the horizontal total waits while there is a vertical step.
    if (std::fabs(scroll_accumulated_.y) >= 1) {
        // The direction is read before the steps are taken out: a total of exactly 1 becomes 0
        // afterwards and would then count as upward.
        button = scroll_accumulated_.y > 0 ? pointer_scroll_down : pointer_scroll_up;
        steps = take_whole_steps(scroll_accumulated_.y);
    } else if (std::fabs(scroll_accumulated_.x) >= 1) {
        button = scroll_accumulated_.x > 0 ? pointer_scroll_right : pointer_scroll_left;
        steps = take_whole_steps(scroll_accumulated_.x);
    } else {
        return std::nullopt;
    }
    // A wheel step takes the place of the remembered press, so releasing a button that was held
    // meanwhile does not complete its click.
    press_position_ = {-1, -1};
    press_button_ = button;
    const pointer_binding* binding =
        find_pointer_binding(*window_.pointer_bindings(), button, 1, event.scroll.modifiers);
    // The steps have left the total by now even when nothing is bound, so unbound movement does
    // not pile up.
    if (!binding || !binding->command_text)
        return std::nullopt;
    // Wheel commands get no event arguments.
    return bound_command{*binding->command_text, steps};
}

std::optional<window_pointer_automata_aspect::bound_command>
window_pointer_automata_aspect::command_for_button(const px_event_t& event) {
    // Any press or release drops partial wheel movement, so a fraction from before a click does
    // not count towards a step after it.
    scroll_accumulated_ = {0, 0};
    const px_mouse_button_event_t& button = event.button;
    const pointer_binding_table& table = *window_.pointer_bindings();
    const pointer_binding* binding = nullptr;
    const std::optional<std::string>* text = nullptr;
    // A non-zero click count is a press, zero a release. The press is remembered whether or not it
    // has a binding, because the release is matched against it.
    if (button.click_count != 0) {
        press_button_ = button.button;
        press_count_ = button.click_count;
        press_position_ = button.position;
        binding =
            find_pointer_binding(table, button.button, binding_count(button.click_count), button.modifiers);
        text = binding ? &binding->press_command_text : nullptr;
    } else if (button.button == press_button_) {
        // The release carries no count of its own, so the one saved at the press picks the
        // binding: after a double click the release runs the double-click command. The modifiers
        // are those held at the release.
        binding = find_pointer_binding(table, button.button, binding_count(press_count_), button.modifiers);
        text = binding ? &binding->command_text : nullptr;
    }
    if (!text || !*text)
        return std::nullopt;
    std::optional<std::string> with_event = add_event_argument(**text, event);
    if (!with_event)
        return std::nullopt;
    return bound_command{std::move(*with_event), 1};
}

std::optional<std::string> window_pointer_automata_aspect::add_event_argument(const std::string& text,
                                                                              const px_event_t& event) {
    std::string name;
    value args;
    if (!split_command_string_or_log(text, name, args))
        return std::nullopt;
    // A command bound without arguments still needs an object to carry the event.
    if (args.is_null())
        args = value::make_object();
    // Arguments that are not an object have no place for the event; the command gets them as bound.
    if (!args.is_object())
        return text;
    value position = value::make_object();
    set_event_position_args(position, event.button.position.x, event.button.position.y);
    position.members()["button"] = event.button.button;
    args.members()["event"] = std::move(position);
    return format_command_string(name, args, command_buffer_);
}

bool window_pointer_automata_aspect::handle_event_ahead(px_event_t* event) {
    const bool consumed = handle_event(event);
    // Set after the call, because handle_event clears the mark on entry. It is set even when
    // nothing was consumed, so the bindings are not looked up again.
    handled_ahead_ = event;
    return consumed;
}

bool window_pointer_automata_aspect::handle_event(px_event_t* event) {
    // The exchange clears the mark whichever event arrives. For the event handled ahead the answer
    // is false here, even if it was consumed then; that result went to the caller of
    // handle_event_ahead.
    if (std::exchange(handled_ahead_, nullptr) == event)
        return false;
    // Held: a command may replace the window's root between steps.
    const SP<control> root = window_.get_root_control();
    if (!window_.native_window() || !root)
        return false;
    if (event->kind != px_event_scroll && event->kind != px_event_mouse_button)
        return false;
    const std::optional<bound_command> bound = command_for_event(*event);
    if (!bound)
        return false;
    std::string name;
    value args;
    // Button commands come back from command_for_button as text with the event already inside, so
    // this split yields the full arguments. Every step of the loop shares them.
    if (!split_command_string_or_log(bound->text, name, args))
        return false;
    const vec2 position = event_position(*event);
    // Taken once for the point of the event, so later steps see the same context even if an
    // earlier one changed the controls.
    const context_variable_map context = context_at_point(*root, position);
    // A wheel event worth three notches dispatches the command three times; a button command has
    // one step.
    for (int32_t step = 0; step < bound->steps; ++step) {
        if (log_commands)
            log_stream() << "command: " << bound->text;
        control_message message;
        message.name = substring(name);
        message.arguments = &args;
        message.context = &context;
        message.position = position;
        dispatch_pointer_message(message_kind::run_command, message, *root, position);
    }
    // Consumed whether or not a control ran it: the binding claimed the event.
    return true;
}
