// A button for actions that are hard to undo: the first click arms it and shows "Click again to
// confirm" beside it; a second click while armed runs the action. Leaving the button disarms it
// after a while unless the pointer comes back.
#pragma once

#include <functional>
#include <string>

#include "ui/builders/controls/button_builders.h"
#include "ui/builders/hints/hint_controller.h"
#include "ui/widgets/buttons/button_control.h"

class timer_scheduler;
class window_factory;

// How long an armed button waits before its hint shows, and how long after the pointer leaves it
// disarms and hides the hint.
inline constexpr uint32_t hint_show_delay_ms = 1000;
inline constexpr uint32_t hint_hide_delay_ms = 1500;

// Main thread. Armed while it carries the "confirm" attribute; its caption then ends in "!".
class hazard_button_control : public button_control {
public:
    hazard_button_control(window_factory* factory, timer_scheduler* scheduler, const std::string& hint_text);

    bool armed() const;
    hint_controller& hints() const { return *hints_; }

    // Wraps the page's callback: the first click arms, the next one disarms and runs it.
    void set_on_click_with_modifiers(click_callback callback) override;
    // Keeps an armed button armed and its hint up.
    bool mouse_enter() override;
    // An armed button shows its hint at once and disarms later.
    bool mouse_exit() override;
    void draw_over(px_render_context& context, rect clip) override;
    void on_ancestors_changed() override;

protected:
    ~hazard_button_control() override;

private:
    void cancel_reset();

    timer_scheduler* scheduler_;
    SP<ref_counted> reset_timeout_;
    SP<hint_controller> hints_;
};

class hazard_button_builder : public button_builder {
public:
    hazard_button_builder(window_factory* factory, timer_scheduler* scheduler, std::string text,
                          std::function<void()> callback);

    window_factory* factory;
    timer_scheduler* scheduler;
    std::string hint_text = "Click again to confirm";

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
