// The commit-graph cell of one history row: lane segments, the curves into and out of the commit,
// its node, and a fade where the graph is wider than the room the row gives it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/base/color.h"
#include "corvane/browse/history/history_lanes.h"
#include "ui/controls/tree/control.h"

// Main thread. The row sets its bounds; the control draws the lane record it is handed.
class commit_edges_control : public control {
public:
    static constexpr uint32_t max_colors = 8;

    commit_edges_control();

    // "commit_edges_control" (parent "control"): "color0" .. "color7", "num_colors", "line_width".
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // The width the graph needs: the widest lane in use (the node's included, pending lanes not)
    // plus 12 scaled units.
    double graph_width() const;
    // The horizontal centre of a lane at the current available width.
    double lane_centre_x(int32_t lane) const;
    double lane_width(int32_t lane) const;

    const history_row_lanes& lanes() const { return lanes_; }
    // A record that changes what is drawn is copied, repaints and tells the parent.
    void set_lanes(const history_row_lanes& lanes);
    double available_width() const { return available_width_; }
    void set_available_width(double width) { available_width_ = width; }
    bool collapsed() const { return collapsed_; }
    void set_collapsed(bool collapsed);
    bool expandable() const { return expandable_; }
    void set_expandable(bool expandable);
    bool hover() const { return hover_; }
    void set_toggle(std::function<void()> toggle) { toggle_ = std::move(toggle); }
    const std::function<void()>& toggle() const { return toggle_; }

    rgba8 lane_color(uint32_t index) const { return colors_[index % max_colors]; }
    void set_lane_color(uint32_t index, rgba8 color);
    uint32_t num_colors() const { return num_colors_; }
    // 0 stores 1, above 8 stores 8.
    void set_num_colors(uint32_t count);
    // In scaled units.
    double line_width() const { return line_width_; }
    // Clamped to 1 .. 3, then scaled.
    void set_line_width(double width);

    // The tint of the first themed ancestor whose bottom layer shows, else opaque white.
    rgba8 background_color() const;

    bool handle_event(const px_event_t& event) override;
    bool mouse_exit() override;
    void draw(px_render_context& context, rect clip) override;
    void on_scale_changed() override { invalidate(); }

protected:
    ~commit_edges_control() override = default;

private:
    // The pointer's x lies left of the available width, measured from the control's left edge.
    bool inside_graph(vec2 window_point) const;

    std::function<void()> toggle_;
    history_row_lanes lanes_;
    double available_width_ = 0;
    bool hover_ = false;
    bool collapsed_ = false;
    bool expandable_ = false;
    double line_width_;
    uint32_t num_colors_ = max_colors;
    std::array<rgba8, max_colors> colors_;
};
