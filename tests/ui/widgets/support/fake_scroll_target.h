// A scrollable content for scroll-area tests: its size (fixed, or a function of the offered size, as
// wrapping text is), line step, overscroll and axes are set by the test; it records what the area
// tells it.
#pragma once

#include <functional>
#include <optional>

#include "ui/controls/tree/control.h"
#include "ui/widgets/scroll/scroll_target.h"

class fake_scroll_target : public control, public scroll_target {
public:
    explicit fake_scroll_target(vec2 content_size = {100, 100}) : size(content_size) {}

    // The preferred size; size_for, when set, answers it for the offered size instead.
    vec2 size;
    std::function<vec2(vec2 offered)> size_for;
    vec2 step{-1, -1};
    vec2 before{1, 1};
    vec2 after{1, 1};
    vec2 margin{-1, -1};
    bool keeps = true;
    bool vertical = true;
    bool horizontal = true;
    bool light = true;
    std::optional<rgba8> background;

    // What the area told it.
    ::scroller* area = nullptr;
    vec2 position;
    rect visible;
    rect destination;
    int visible_rect_calls = 0;
    int measures = 0;
    int layouts = 0;

    // Changes the size as a content whose rows change does, and tells the area.
    void resize(vec2 new_size) {
        size = new_size;
        if (parent())
            parent()->child_measure_changed(this);
    }

    measure_result measure(vec2 offered) override {
        ++measures;
        measure_result m;
        m.preferred = size_for ? size_for(offered) : size;
        return m;
    }
    void on_layout() override { ++layouts; }

    void set_scroller(::scroller* s) override { area = s; }
    void set_visible_rect(const rect& v, const rect& d) override {
        visible = v;
        destination = d;
        ++visible_rect_calls;
    }
    void set_scroll_position(vec2 p) override { position = p; }
    vec2 scroll_position() override { return position; }
    vec2 line_step() override { return step; }
    vec2 overscroll_before() override { return before; }
    vec2 overscroll_after() override { return after; }
    vec2 overscroll_margin() override { return margin; }
    bool keeps_overscroll() override { return keeps; }
    bool scrolls_vertically() override { return vertical; }
    bool scrolls_horizontally() override { return horizontal; }
    bool has_light_background() override { return light; }
    bool background_color(rgba8& c) override {
        if (background)
            c = *background;
        return background.has_value();
    }

protected:
    ~fake_scroll_target() override = default;
};
