// The about dialog: the product's name, a one-line legal notice and the release channel with the
// build number, in a small fixed-size window that Escape and the close commands end.
#pragma once

#include "ui/controls/containers/themed_container_control.h"

class theme;
class window;
class window_factory;

// Main thread.
class about_window final : public themed_container_control {
public:
    about_window();

    // "about_window" (parent "themed_container_control"), no properties of its own.
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // An Escape press closes the window; its release is taken without effect.
    bool preview_event(const px_event_t& event) override;
    // The content's size with 16 scaled pixels more height.
    measure_result measure(vec2 available) override;
    // "cancel", "close_window" and "close" close the window.
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;

protected:
    ~about_window() override = default;

private:
    void close_window();
};

// The legal notice the dialog shows.
inline constexpr const char* about_legal_notice = "Copyright © 2026 The Corvane Authors";

// Opens a new about dialog owned by the owner window (none: unowned), 325 scaled pixels wide and as
// high as the dialog wants. Null when the factory made no window.
window* show_about_window(window* owner, window_factory& factory, theme* t);
