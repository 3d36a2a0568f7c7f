// The contents of a dialog box window: its text (wrapped), the path entry of a prompt, and a row of
// buttons. One button has the focus, the default one at first: Tab and Shift+Tab (and the arrows,
// outside a prompt) move it, Enter (and Space, outside a prompt) press it. Esc cancels, a click
// presses the button under it.
#pragma once

#include "platform/px_dialog.h"
#include "ui/controls/tree/control.h"

#include <functional>
#include <string>
#include <vector>

struct px_font;

// Main thread only.
class dialog_box_control final : public control {
public:
    // answer hears the index of the pressed button, or -1 for Esc; box.path follows what is typed.
    // A std::function: one answer, once. With dark the box takes dark colours.
    dialog_box_control(px_dialog_box& box, std::function<void(int)> answer, bool dark = false);

    // The window size the box asks for (DIP).
    vec2 preferred_size() const { return size_; }
    // Where button i sits (control units).
    rect button_rect(size_t i) const;
    const std::vector<std::string>& text_lines() const { return lines_; }
    int focused_button() const { return focused_; }
    bool painted() const { return painted_; }
    bool dark() const { return dark_; }

    void draw(px_render_context& context, rect clip) override;
    bool preview_event(const px_event_t& event) override;
    bool handle_event(const px_event_t& event) override;

private:
    bool prompt() const { return box_.kind == px_dialog_kind::path_prompt; }
    double entry_top() const;
    void move_focus(int step);

    px_dialog_box& box_;
    std::function<void(int)> answer_;
    bool dark_;
    px_font* font_;
    double line_height_;
    std::vector<std::string> lines_;
    std::vector<double> button_widths_;
    vec2 size_;
    int focused_;
    bool painted_ = false;
};
