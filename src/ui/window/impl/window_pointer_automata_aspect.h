// The last aspect of a window: presses, releases and wheel steps that nothing else consumed run the
// commands of the window's pointer bindings on the controls under the pointer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json/json_value.h"
#include "platform/geometry.h"
#include "ui/window/impl/window_aspect.h"

class window_impl;
struct px_event_t;

// Main thread only.
class window_pointer_automata_aspect final : public window_aspect {
public:
    // Registers itself as the window's pointer aspect.
    explicit window_pointer_automata_aspect(window_impl& w);

    bool handle_event(px_event_t* event) override;
    // A button event that an earlier aspect consumed forgets the press, so it never completes a
    // click binding.
    void notify_event(px_event_t* event) override;

    // A press that started an internal drag completes no click binding either.
    void forget_press() { press_button_ = 0; }
    // Runs the bindings of an event ahead of its place in the aspect chain (a release that ended a
    // drag); when the event then reaches this aspect, they do not run a second time.
    bool handle_event_ahead(px_event_t* event);

private:
    struct bound_command {
        std::string text;
        int32_t steps = 1;
    };

    std::optional<bound_command> command_for_event(const px_event_t& event);
    std::optional<bound_command> command_for_scroll(const px_event_t& event);
    std::optional<bound_command> command_for_button(const px_event_t& event);
    // The command text with the event's position and button as its "event" argument.
    std::optional<std::string> add_event_argument(const std::string& text, const px_event_t& event);

    window_impl& window_;
    vec2 press_position_{-1, -1};
    // 0 when no press is remembered.
    int32_t press_button_ = 0;
    int32_t press_count_ = 0;
    // Wheel notches not yet turned into steps.
    vec2 scroll_accumulated_{0, 0};
    std::string command_buffer_;
    // The event handled ahead; cleared when any event reaches this aspect.
    const px_event_t* handled_ahead_ = nullptr;
};
