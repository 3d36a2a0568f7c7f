// A link whose click is confirmed by a short hint beside it (for example "Copied").
#pragma once

#include <functional>
#include <string>

#include "ui/builders/hints/hint_controller.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/widgets/buttons/link_label_control.h"

class timer_scheduler;
class window_factory;

// Main thread.
class hinted_link_label_control : public link_label_control {
public:
    hinted_link_label_control(std::string text, window_factory* factory, timer_scheduler* scheduler,
                              std::string hint_text, std::function<void()> on_click);

    hint_controller& hints() const { return *hints_; }

    // A primary press is tracked like a button's; its click shows the hint, hides it later and runs
    // the action. Other buttons are left to others.
    bool handle_event(const px_event_t& event) override;
    // A label that left its window takes its hint along.
    void on_window_changed() override;

protected:
    ~hinted_link_label_control() override = default;

private:
    std::function<void()> on_click_;
    SP<hint_controller> hints_;
};

class hinted_link_label_builder : public basic_control_builder {
public:
    hinted_link_label_builder(window_factory* factory, timer_scheduler* scheduler, std::string text,
                              const char* hint_text, std::function<void()> on_click)
        : text(std::move(text)), on_click(std::move(on_click)), factory(factory), scheduler(scheduler),
          hint_text(hint_text) {}

    std::string text;
    // Taken at creation only, as is the hint text.
    std::function<void()> on_click;
    window_factory* factory;
    timer_scheduler* scheduler;
    const char* hint_text;

    // The text and the shared theme class and visibility.
    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
