// Text panes side by side in one scroll area: the area's viewport is shared out among the panes
// (each gets an equal slice of its width and scrolls horizontally by 1/N of the area's offset),
// and the panes' scroll requests reach the area with their horizontal coordinates scaled back up.
#pragma once

#include "ui/controls/tree/basic_container_control.h"
#include "ui/widgets/scroll/scroll_target.h"

#include <cstddef>
#include <vector>

// Main thread. Each pane must be a scroll target (normally a fluid scroll handler around a text
// control).
class synchronised_scroll_handler : public basic_container_control, public scroll_target, public scroller {
public:
    synchronised_scroll_handler() = default;

    // Whether the scroll area may scroll the panes vertically.
    bool vertical = false;

    // The control becomes a child and the last pane.
    void add_pane(control* pane);
    // The control takes the place of the pane at index; the old pane is detached and removed.
    // The pane already there changes nothing.
    void replace_pane(size_t index, control* pane);
    size_t pane_count() const { return panes_.size(); }
    control* pane(size_t index) const { return panes_[index].get(); }
    const rect& visible_rect() const { return visible_; }

    // N times the widest pane under a 1/N share of the width, by the tallest pane.
    measure_result measure(vec2 available) override;
    // Pane i shows its visible part in the i-th N-th of the viewport.
    void on_layout() override;

    // --- scroll_target: the area's side ---
    void set_scroller(scroller* s) override;
    void set_visible_rect(const rect& visible, const rect& destination) override;
    void set_scroll_position(vec2 position) override;
    vec2 scroll_position() override { return position_; }
    vec2 line_step() override;
    bool scrolls_vertically() override { return vertical; }
    bool scrolls_horizontally() override;
    bool has_light_background() override;
    bool background_color(rgba8& color) override;

    // --- scroller: the panes' side, horizontal coordinates times N ---
    void scroll_to(vec2 offset, bool animate, bool clamp) override;
    void scroll_by(vec2 delta, bool animate, bool clamp) override;
    void scroll_rect_into_view(rect r, int32_t mode, bool animate, bool clamp) override;
    void scroll_point_into_view(vec2 p, int32_t mode, bool animate, bool clamp) override;
    void refresh_bar_style() override;
    void animate_target_size(const target_size_keyframe* keyframes, size_t count) override;
    void cancel_target_size_animation() override;
    void set_scroll_marks(std::vector<scroll_mark> marks) override;

protected:
    // Detaches every pane before the panes go.
    ~synchronised_scroll_handler() override;

private:
    double panes() const { return panes_.empty() ? 1.0 : double(panes_.size()); }
    double snap(double v) const;
    // A rectangle of the area's content in one pane's coordinates.
    rect to_pane(const rect& r) const;

    std::vector<SP<control>> panes_;
    std::vector<scroll_target*> targets_;
    scroller* outer_ = nullptr;
    rect visible_{0, 0, 0, 0};
    rect destination_{0, 0, 0, 0};
    vec2 position_{0, 0};
};
