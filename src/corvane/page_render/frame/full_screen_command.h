// "toggle_full_screen": the window of a repository page in or out of full screen.
#pragma once

#include "ui/controls/commands/command.h"

class control;

// Main thread.
class full_screen_command final : public command {
public:
    // owner: the control whose command list holds this command; its window at the time is switched.
    explicit full_screen_command(const control* owner) : owner_(owner) {}

    const char* name() const override { return "toggle_full_screen"; }
    // "Exit Full Screen" while the window is in full screen, else "Enter Full Screen".
    const char* caption(const value& args, inline_buffer* buffer) const override;
    // Nothing without a window.
    void run(const value& args) override;

private:
    const control* owner_;
};
