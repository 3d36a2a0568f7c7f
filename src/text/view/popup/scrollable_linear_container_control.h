// A row or column that a scroll area can scroll: the linear container with a kept scroll offset.
#pragma once

#include "ui/controls/containers/linear_container_control.h"
#include "ui/widgets/scroll/scroll_target.h"

class scrollable_linear_container_control : public linear_container_control, public scroll_target {
public:
    explicit scrollable_linear_container_control(int32_t orientation)
        : linear_container_control(orientation) {}

    void set_scroller(scroller*) override {}
    void set_visible_rect(const rect&, const rect&) override {}
    void set_scroll_position(vec2 position) override { scroll_offset_ = position; }
    vec2 scroll_position() override { return scroll_offset_; }
    bool scrolls_horizontally() override { return true; }

private:
    vec2 scroll_offset_;
};
