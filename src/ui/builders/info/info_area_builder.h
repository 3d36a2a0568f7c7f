// Declares an info area: its four child slots, the press action, the popup's class, text and close
// functions, and the key of the command whose output pops up.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/builders/info/info_area_control.h"
#include "ui/builders/protocol/control_builder.h"

class info_area_builder : public basic_control_builder {
public:
    info_area_builder(window_factory* factory, timer_scheduler* scheduler,
                      std::unique_ptr<control_builder> status,
                      std::unique_ptr<control_builder> progress = nullptr,
                      std::unique_ptr<control_builder> output_button = nullptr,
                      std::unique_ptr<control_builder> diverged_button = nullptr)
        : factory(factory), scheduler(scheduler), status(std::move(status)), progress(std::move(progress)),
          output_button(std::move(output_button)), diverged_button(std::move(diverged_button)) {}

    window_factory* factory;
    timer_scheduler* scheduler;
    // The content, the bottom bar, the left and the right icon, in that order.
    std::unique_ptr<control_builder> status;
    std::unique_ptr<control_builder> progress;
    std::unique_ptr<control_builder> output_button;
    std::unique_ptr<control_builder> diverged_button;
    std::function<const char*()> output_class;
    std::function<std::string()> output_text;
    std::function<void()> on_output_closed;
    // The command whose output pops up; none hides the popup.
    const void* popup_command = nullptr;
    std::function<void()> on_pressed;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
