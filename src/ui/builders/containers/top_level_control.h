// The root control of a page: its only child is the page's content, laid over its whole rectangle;
// it offers the "close_window" and "close" commands.
#pragma once

#include "ui/controls/tree/control.h"

class top_level_control : public control {
public:
    control* content() const { return content_; }
    // Nothing when c is already the content; otherwise the old content is removed, c added (when
    // not null) and the layout marked dirty.
    void set_content(control* c);
    // Asks the window's handler whether it may close and closes it when the answer is yes and the
    // control is still in a window. Nothing without a window.
    void close();

    void on_layout() override;
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;
    measure_result measure(vec2 available) override;

private:
    control* content_ = nullptr;
};
