// A control for the window tests: it writes what it hears into a shared log ("<name> <what>"),
// takes what the test tells it to, counts its passes and fills its bounds with its colour.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/base/color.h"
#include "ui/controls/tree/control.h"

class test_control : public control {
public:
    explicit test_control(std::string name = "", std::vector<std::string>* log = nullptr,
                          rgba8 color = rgba8{0})
        : name(std::move(name)), log(log), color(color) {}

    std::string name;
    std::vector<std::string>* log;
    // Filled over the bounds when its alpha is not zero.
    rgba8 color;

    // Which event kinds its preview and its handler take.
    std::vector<int32_t> preview_takes;
    std::vector<int32_t> handler_takes;
    bool takes_commands = false;
    bool focusable = false;
    // Marks itself dirty again from its own pass.
    bool always_relayout = false;
    bool always_restate = false;
    int32_t cursor = -1;
    std::function<void()> on_draw;
    // Called after the control ran a command.
    std::function<void()> on_command;

    int layouts = 0;
    int state_updates = 0;
    int draws = 0;
    std::vector<std::string> commands;
    std::vector<vec2> hovers;

    void set_color(rgba8 c);

    bool preview_event(const px_event_t& event) override;
    bool handle_event(const px_event_t& event) override;
    bool mouse_enter() override;
    bool mouse_hover(vec2 point) override;
    bool mouse_exit() override;
    bool run_command(substring command, const value& args, const context_variable_map& context) override;
    bool cursor_at(vec2 point, int32_t& out) override;
    bool is_focusable() override { return focusable; }
    void on_layout() override;
    void on_update_state() override;
    void on_focus_gained() override { note("gained"); }
    void on_focus_lost() override { note("lost"); }
    void draw(px_render_context& context, rect clip) override;

    void note(const std::string& what) {
        if (log)
            log->push_back(name + " " + what);
    }
};

// "key", "char", "button", "move", ... for an event kind.
std::string event_kind_word(int32_t kind);
