// The scroll area: shows part of a larger content through a clipping viewport, decides in its layout
// which bars it needs, docks up to four parts at its edges, keeps a pinned edge where it was while
// the content changes, clamps offsets and draws edge shadows. Its motion, wheel input and the fading
// of overlay bars live in the scroll_area_motion, _wheel and _overlay files.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "ui/controls/themed/themed_control.h"
#include "ui/controls/tree/control.h"
#include "ui/widgets/scroll/scroll_target.h"

class scroll_area_control;
class scroll_bar_control;

// The area's clipping child and the content's parent.
class viewport_control : public control {
public:
    explicit viewport_control(scroll_area_control* area) : area_(area) {}

    bool clip_children_to_parent(px_render_context&, rect, vec2) override { return true; }
    // The content's measure changed: the area decides again.
    void child_measure_changed(control* child) override;

protected:
    ~viewport_control() override = default;

private:
    scroll_area_control* area_;
};

// Paints the corner between two bars that take room. "scroll_corner_control" (parent
// "themed_control"), no properties of its own.
class scroll_corner_control : public themed_control {
public:
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

protected:
    ~scroll_corner_control() override = default;
};

enum class clamp_mode : int32_t {
    // Within 0 .. content size − viewport size.
    strict = 0,
    // The target's overscroll room before and after is allowed as well.
    elastic = 1,
};

// The edges of parts and shadows.
enum scroll_edge : int32_t {
    scroll_edge_left = 0,
    scroll_edge_top = 1,
    scroll_edge_right = 2,
    scroll_edge_bottom = 3,
};

// Main thread. "scroll_area_control" (parent "control") with the properties "content_margin",
// "overlay", "hover_reveal" and the four edges' "…_shadow" and "…_shadow_size".
class scroll_area_control : public control, public scroller, public scroll_data_source {
public:
    // (−1, −1): a target size not measured yet, or no forced size. Compared exactly.
    static constexpr vec2 unset_size{-1, -1};
    static constexpr int32_t max_layout_passes = 9;

    // Puts the content into a new viewport, gives the target this area as its scroller and shows the
    // offset (0, 0). The bars are made on first need.
    scroll_area_control(control* content, scroll_target* target);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // --- Set by owners right after construction ---

    // An offset of 0 stays 0, one at the end stays at the end, when the content changes.
    bool keep_top = true;
    bool keep_bottom = true;
    bool keep_right = true;
    // scroll_to may animate.
    bool smooth_scrolling = true;
    // Shown even when the content fits; ignored with overlay bars.
    bool force_vertical_bar = false;
    bool force_horizontal_bar = false;
    // False: never any bar.
    bool show_bars = true;
    // A vertical wheel scrolls sideways.
    bool horizontal_wheel = false;
    bool shadows_enabled = true;
    // Limits of the area's measure; max_size also limits the size offered to it.
    vec2 min_size{0, 0};
    vec2 max_size{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};

    // --- Parts of the area ---

    control* content() const { return content_.get(); }
    scroll_target* target() const { return target_; }
    viewport_control& viewport() const { return *viewport_; }
    // None until first needed.
    scroll_bar_control* vertical_bar() const { return vertical_bar_.get(); }
    scroll_bar_control* horizontal_bar() const { return horizontal_bar_.get(); }
    scroll_corner_control* corner() const { return corner_.get(); }
    // A control docked at an edge (a table header is a top part), or none.
    control* part(scroll_edge edge) const { return parts_[edge].get(); }
    void set_part(scroll_edge edge, control* part);
    // Coordinates the bars' ends must not pass (0: no limit).
    vec2 bar_extent() const { return bar_extent_; }
    void set_bar_extent(vec2 extent);

    // --- Results of the last layout ---

    bool vertical_bar_shown() const { return vertical_bar_shown_; }
    bool horizontal_bar_shown() const { return horizontal_bar_shown_; }
    // The visible part of the content in content coordinates; empty before the first layout.
    const rect& visible_rect() const { return visible_rect_; }
    // The content's scrollable size; unset_size until measured.
    vec2 target_size() const { return target_size_; }
    // 0 idle, 1 inside the layout pass, 2 another pass requested.
    int32_t layout_pass_state() const { return layout_pass_state_; }

    // --- Properties ---

    // Space around the content inside the viewport: (left, top) and (right, bottom) as (x0, y0) and
    // (x1, y1), in device pixels of the UI scale.
    const rect& content_margin() const { return content_margin_; }
    void set_content_margin(const rect& margin);
    // The bars float over the content and fade.
    bool overlay() const { return overlay_; }
    void set_overlay(bool on);
    // A slow pointer over the horizontal bar reveals overlay bars.
    bool hover_reveal() const { return hover_reveal_; }
    void set_hover_reveal(bool on);
    rgba8 shadow_color(scroll_edge edge) const { return shadow_colors_[edge]; }
    void set_shadow_color(scroll_edge edge, rgba8 color);
    // 0 .. 16.
    int32_t shadow_size(scroll_edge edge) const { return shadow_sizes_[edge]; }
    void set_shadow_size(scroll_edge edge, int32_t size);

    // --- Bars ---

    // The horizontal bar's height while it is attached, else 0.
    double horizontal_bar_height();
    // The bar's width or height; a missing bar is made and measured here.
    double vertical_bar_thickness();
    double horizontal_bar_thickness();

    // --- Offsets and the content's size ---

    // The content's measure changed: remembers pinned edges and lays out again.
    void content_measure_changed();
    // Moves the content to the offset at once (NaN offsets are ignored).
    void apply_offset(vec2 offset, bool clamp);
    vec2 clamp_offset(vec2 offset, clamp_mode mode);
    // Gives the content r, reaching at least the viewport's far edges.
    void place_content(rect r);
    // The content's measure with the margins added to the preferred size.
    measure_result measure_content(vec2 offered);
    // Replaces the content's measure while set; a change lays out again.
    void set_forced_target_size(vec2 size);
    void clear_forced_target_size();
    vec2 forced_target_size() const { return forced_target_size_; }

    // --- Overlay fading ---

    // A touchpad gesture or a bar press begins or ends.
    void overlay_press(bool begins);
    void reveal_bars();
    // Sets the bars' opacities for the time; true while fading.
    bool update_overlay_opacity(double time);
    int32_t bar_hover_count() const { return bar_hover_count_; }
    int32_t bar_press_count() const { return bar_press_count_; }
    // 0 hidden, 1 shown with pucks only, 2 shown with the hovered bar's track.
    int32_t fade_state() const { return fade_state_; }
    double reveal_time() const { return reveal_time_; }
    bool last_hovered_vertical() const { return last_hovered_vertical_; }

    // --- scroller ---

    void scroll_to(vec2 offset, bool animate, bool clamp) override;
    void scroll_by(vec2 delta, bool animate, bool clamp) override;
    void scroll_rect_into_view(rect r, int32_t mode, bool animate, bool clamp) override;
    void scroll_point_into_view(vec2 p, int32_t mode, bool animate, bool clamp) override;
    void refresh_bar_style() override;
    void animate_target_size(const target_size_keyframe* keyframes, size_t count) override;
    void cancel_target_size_animation() override;
    void set_scroll_marks(std::vector<scroll_mark> marks) override;

    // --- scroll_data_source ---

    void subscribe(subscriber* s) override;
    void unsubscribe(subscriber* s) override;
    vec2 scroll_offset(bool actual) override;
    vec2 content_size() override { return content_size_; }
    vec2 viewport_size() override;
    vec2 line_step() override;
    void bar_hover_changed(scroll_bar_control* bar, bool entered) override;

    // --- control ---

    // Wheel and pointer-move events.
    bool handle_event(const px_event_t& event) override;
    bool mouse_exit() override;
    // The edge shadows.
    void draw_over(px_render_context& context, rect clip) override;
    measure_result measure(vec2 offered) override;
    void child_measure_changed(control* child) override;
    void on_window_changed() override;
    void on_layout() override;

protected:
    ~scroll_area_control() override;

private:
    struct wheel_sample {
        double time;
        vec2 delta;
    };

    // The target of a running "scrollx" (axis 0) or "scrolly" (axis 1) animation.
    bool scroll_animation_target(int axis, double& target);
    // Tells a running target-size animation that the area is going away.
    void release_target_size_animation();
    // Handlers of the wheel and pointer-move events; false passes the event on.
    bool handle_wheel(const px_event_t& event);
    void handle_pointer_move(const px_event_t& event);
    // Makes a missing bar (0 vertical, 1 horizontal) without attaching it.
    scroll_bar_control& ensure_bar(int32_t orientation);
    // Attaches or detaches a child to match wanted.
    void show_child(control* child, bool wanted);
    // Takes the child out of the tree, keeping it on the area's window.
    void detach(control* child);
    // A bar made on a thickness query gets its minimum size once.
    void size_new_bar(scroll_bar_control& bar);
    // One pass of the layout; see scroll_area_layout.cpp.
    void layout_pass();
    // visible_rect from the content's offset, told to the target and the subscribers.
    void publish_visible_rect(vec2 offset);

    SP<scroll_bar_control> vertical_bar_;
    SP<scroll_bar_control> horizontal_bar_;
    SP<scroll_corner_control> corner_;
    SP<viewport_control> viewport_;
    SP<control> content_;
    scroll_target* target_;
    int32_t layout_pass_state_ = 0;
    bool pinned_top_ = false;
    bool pinned_bottom_ = false;
    bool pinned_right_ = false;
    bool overlay_ = false;
    bool hover_reveal_ = false;
    bool last_hovered_vertical_ = true;
    bool vertical_bar_shown_ = false;
    bool horizontal_bar_shown_ = false;
    int32_t bar_hover_count_ = 0;
    int32_t bar_press_count_ = 0;
    int32_t fade_state_ = 0;
    double reveal_time_ = 0;
    std::deque<wheel_sample> wheel_samples_;
    rect content_margin_;
    rect visible_rect_{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                       -std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
    vec2 content_size_{0, 0};
    vec2 target_size_ = unset_size;
    vec2 forced_target_size_ = unset_size;
    vec2 bar_extent_{0, 0};
    std::vector<scroll_data_source::subscriber*> subscribers_;
    SP<control> parts_[4];
    rgba8 shadow_colors_[4];
    int32_t shadow_sizes_[4] = {0, 0, 0, 0};
};
