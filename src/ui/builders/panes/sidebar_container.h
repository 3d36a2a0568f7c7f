// A row of side panels on the left, a main area and side panels on the right, each panel as wide as
// the user dragged it; the widths reach the page as a small JSON state it stores and hands back.
// The row is the content of a horizontal scroll area, wider than the viewport by all left panels
// but the last, so outer panels scroll out of view on a narrow window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/json/json_value.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/control.h"
#include "ui/widgets/scroll/scroll_target.h"

using pane_state_callback = std::function<void(const value& state)>;

// Holds one panel and clips it to its own bounds; the sidebar places both.
class sidebar_clip_container : public control {
public:
    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    bool clip_children_to_parent(px_render_context&, rect, vec2) override { return true; }

protected:
    ~sidebar_clip_container() override = default;
};

// Main thread.
class sidebar_container_control : public control, public scroll_target {
public:
    struct panel {
        SP<control> content;
        SP<sidebar_clip_container> holder;
    };

    pane_state_callback state_callback;
    std::vector<panel> left_panels;
    // Scaled.
    std::vector<double> left_widths;
    // Unscaled, as the builder last gave them.
    std::vector<uint64_t> default_left_widths;
    std::vector<panel> right_panels;
    std::vector<double> right_widths;
    SP<control> main;
    scroller* scroll = nullptr;
    rect visible;
    vec2 scroll_position_;
    // The child designated to hold focus: a left panel by index, else the main area.
    int32_t focus_index = -1;
    // "drag_select" does nothing while off (a page turns it off under an overlay).
    bool drag_select_enabled = true;

    // Each left width with a default becomes that default, then the state is reported.
    void apply_default_widths();
    // Reports {"lhs_widths": [...], "rhs_widths": [...]} (null when both are empty) to the callback.
    void save_widths();
    // The state save_widths reports.
    value widths_state() const;

    // --- scroll_target ---
    void set_scroller(scroller* s) override { scroll = s; }
    void set_visible_rect(const rect& r, const rect& destination) override;
    void set_scroll_position(vec2 position) override { scroll_position_ = position; }
    vec2 scroll_position() override { return scroll_position_; }
    bool scrolls_vertically() override { return true; }
    bool scrolls_horizontally() override { return true; }

    // --- control ---
    // A press on a left panel partly scrolled out to the left only scrolls it into view.
    bool preview_event(const px_event_t& event) override;
    void draw_over(px_render_context& context, rect clip) override;
    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    void on_layout() override;
    bool clip_children_to_parent(px_render_context&, rect, vec2) override { return true; }
    // "drag_select": a press right of the main area's left edge scrolls the main area into view.
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;
    void add_resize_handles(std::vector<resize_handle>& list) override;
    SP<drag_handler> drag_tracking_rect(int32_t id, const px_mouse_button_event_t& event) override;

    void drag_select(const value& args);

protected:
    ~sidebar_container_control() override = default;
};

class sidebar_container_builder : public control_builder {
public:
    pane_state_callback state_callback;
    // {"lhs_widths": [...], "rhs_widths": [...]} as last reported.
    value saved_state;
    std::unique_ptr<control_builder> main;
    // Entries may be null: no panel at that place.
    builder_list left;
    // From the right edge inwards.
    builder_list right;
    // Unscaled.
    std::vector<uint64_t> default_left_widths;
    int32_t focus_index = -1;
    bool drag_select_enabled = true;

    // Appends a left panel.
    void add(std::unique_ptr<control_builder> child) { left.push_back(std::move(child)); }

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
