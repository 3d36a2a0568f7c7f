// What presses on a scroll bar do: the puck drags; elsewhere the window's scroll-bar bindings name
// one of the bar's commands, which jump, page or scroll continuously towards the pointer.
#include <string>

#include "core/base/log.h"
#include "core/json/json_value.h"
#include "platform/window/command_string.h"
#include "platform/window/log_flags.h"
#include "platform/window/pointer_binding.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/scroll/scroll_bar_control.h"
#include "ui/widgets/scroll/scroll_bar_drag.h"

namespace {

double along(int32_t orientation, vec2 v) {
    return orientation == 0 ? v.y : v.x;
}

double number_arg(const value& args, const char* key, double fallback) {
    if (!args.is_object())
        return fallback;
    const auto found = args.members().find(key);
    double out = fallback;
    if (found != args.members().end() && !found->second.get_double(out))
        return fallback;
    return out;
}

bool bool_arg(const value& args, const char* key, bool fallback) {
    if (!args.is_object())
        return fallback;
    const auto found = args.members().find(key);
    if (found == args.members().end() || !found->second.is_boolean())
        return fallback;
    return found->second.boolean_value();
}

// The common part of the three: the pointer comes from the "event" argument, in window coordinates.
class scroll_bar_command : public command {
public:
    explicit scroll_bar_command(scroll_bar_control& bar) : bar_(bar) {}

    using command::run;
    void run(const value& args) final {
        if (!args.is_object())
            return;
        const auto event = args.members().find("event");
        if (event == args.members().end() || !bar_.window())
            return;
        vec2 pointer{0, 0};
        get_event_position_args(event->second, pointer.x, pointer.y);
        run_at(pointer, args);
    }

protected:
    virtual void run_at(vec2 pointer, const value& args) = 0;

    double along_bar(vec2 v) const { return along(bar_.orientation(), v); }
    vec2 bar_origin() const {
        const rect r = bar_.bounds_in_window();
        return {r.x0, r.y0};
    }
    void begin(drag_handler* handler) {
        bar_.dragging = true;
        bar_.window()->begin_drag(handler);
    }

    scroll_bar_control& bar_;
};

// Jumps so that the puck centres on the pointer, then drags the puck.
class scroll_drag_command final : public scroll_bar_command {
public:
    using scroll_bar_command::scroll_bar_command;
    const char* name() const override { return "scroll_drag"; }

protected:
    void run_at(vec2 pointer, const value& args) override {
        scroll_data_source& source = *bar_.data_source();
        vec2 offset = source.scroll_offset(true);
        const rect puck = bar_.puck().bounds();
        const double puck_length = bar_.orientation() == 0 ? puck.y1 - puck.y0 : puck.x1 - puck.x0;
        const double value =
            (along_bar(pointer) - along_bar(bar_origin()) - puck_length / 2) * bar_.puck_travel_ratio();
        if (bar_.orientation() == 0)
            offset.y = value;
        else
            offset.x = value;
        source.scroll_to(offset, true, true);
        const SP<drag_handler> handler(
            new puck_drag_handler(bar_, pointer, offset, number_arg(args, "scale", 1.0)));
        begin(handler.get());
    }
};

// Pages towards the pointer now, after "delay" ms and then every "interval" ms while held.
class scroll_step_command final : public scroll_bar_command {
public:
    using scroll_bar_command::scroll_bar_command;
    const char* name() const override { return "scroll_step"; }

protected:
    void run_at(vec2 pointer, const value& args) override {
        const auto delay = static_cast<int32_t>(number_arg(args, "delay", 500));
        const auto interval = static_cast<int32_t>(number_arg(args, "interval", 200));
        // Set first: the first page must not make the area decide on its bars mid-press.
        bar_.dragging = true;
        const SP<scroll_step_drag_handler> handler(
            new scroll_step_drag_handler(bar_, pointer, bool_arg(args, "follow_mouse", false), interval));
        handler->step(delay);
        begin(handler.get());
    }
};

// Scrolls continuously towards the pointer, faster as it is pulled away from the bar sideways.
class scroll_adjust_command final : public scroll_bar_command {
public:
    using scroll_bar_command::scroll_bar_command;
    const char* name() const override { return "scroll_adjust"; }

protected:
    void run_at(vec2 pointer, const value& args) override {
        scroll_adjust_settings settings;
        settings.acceleration_dead_zone =
            number_arg(args, "acceleration_dead_zone", settings.acceleration_dead_zone);
        settings.acceleration_area = number_arg(args, "acceleration_area", settings.acceleration_area);
        settings.min_speed = number_arg(args, "min_speed", settings.min_speed);
        settings.max_speed = number_arg(args, "max_speed", settings.max_speed);
        const SP<drag_handler> handler(new scroll_adjust_drag_handler(bar_, pointer, settings));
        begin(handler.get());
    }
};

// Runs the bar's command that the window's scroll-bar bindings give the button: the press command
// on a press, the release command on a release.
void run_bound_command(scroll_bar_control& bar, const px_event_t& event) {
    pointer_binding_table* table = bar.window() ? bar.window()->scroll_bar_bindings() : nullptr;
    if (!table)
        return;
    const px_mouse_button_event_t& b = event.button;
    const pointer_binding* binding = find_pointer_binding(*table, b.button, 1, b.modifiers);
    if (!binding)
        return;
    const std::optional<std::string>& text =
        b.click_count > 0 ? binding->press_command_text : binding->command_text;
    if (!text)
        return;
    std::string name;
    value args;
    if (!split_command_string_or_log(substring(*text), name, args))
        return;
    command* found = bar.find_command(substring(name));
    if (!found)
        return;
    if (log_commands)
        log_stream() << "command: " << *text;
    if (args.is_null())
        args = value::make_object();
    if (!args.is_object())
        return;
    value position = value::make_object();
    set_event_position_args(position, b.position.x, b.position.y);
    args.members()["event"] = std::move(position);
    found->run(args);
}

} // namespace

void scroll_bar_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    themed_control::create_commands(list);
    list.push_back(std::make_unique<scroll_drag_command>(*this));
    list.push_back(std::make_unique<scroll_step_command>(*this));
    list.push_back(std::make_unique<scroll_adjust_command>(*this));
}

bool scroll_bar_control::handle_event(const px_event_t& event) {
    if (event.kind != px_event_mouse_button)
        return themed_control::handle_event(event);
    // An overlay bar faded out leaves the click to the content under it.
    if (opacity() <= 0)
        return false;
    const px_mouse_button_event_t& b = event.button;
    const bool press = b.click_count > 0;
    if (press) {
        const rect puck = puck_->bounds_in_window();
        const double p = along(orientation_, b.position);
        const double start = along(orientation_, {puck.x0, puck.y0});
        const double end = along(orientation_, {puck.x1, puck.y1});
        if (p >= start && p < end)
            return puck_->handle_event(event);
    }
    run_bound_command(*this, event);
    return b.button == px_button_left;
}
