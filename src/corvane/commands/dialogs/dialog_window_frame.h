// What the repository tab's two dialogs (the Git user and the Git Flow settings) share: the keys
// that apply or close them, the close commands, and the window they are shown in.
#pragma once

#include "ui/controls/containers/themed_container_control.h"

#include <functional>

class button_control;
class theme;
class window;
class window_factory;

// Main thread. Theme class "dialog window". Enter (main or keypad) applies, Escape closes without
// applying, Tab and Shift+Tab move the focus; "cancel", "close_window" and "close" close too.
class dialog_window_frame : public themed_container_control {
public:
    dialog_window_frame();

    bool preview_event(const px_event_t& event) override;
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;

    // Reads the fields and answers; a dialog that cannot answer yet stays open.
    virtual void apply() = 0;
    // Closes the window without applying.
    void close_window();

protected:
    ~dialog_window_frame() override = default;
};

// Shows the dialog in a new dialog window owned by parent: as wide as the larger of its preferred
// width and min_width scaled by the UI scale, as high as it wants. Null when no window was made.
window* show_dialog_window(dialog_window_frame& dialog, window* parent, window_factory& factory, theme* t,
                           double min_width, const char* title);
