// The program's secondary windows (release notes, quick panels, the update window): they close
// whenever asked, are forgotten when destroyed and take every new theme while they are open.
#pragma once

#include <vector>

#include "ui/controls/tree/window.h"

class control;
class theme;

// Main thread.
class secondary_window_list : public window_handler {
public:
    // Becomes the window's handler and lists its root control.
    void add(window& w);
    void window_destroyed(window& w) override;
    // Gives every listed control the theme, in the order they were added.
    void set_theme(theme* t);
    const std::vector<control*>& controls() const { return controls_; }

private:
    std::vector<control*> controls_;
};

// The window's content under a title bar styled by the theme (when there is one): both take the
// lightness of the theme's window colour.
control* make_secondary_window_content(control* content, theme* t);
// The lightness of the theme's window colour and the theme itself, as top-level content takes them.
void style_with_window_theme(control& c, theme* t);
