// One hunk of a text diff: a header row above the hunk's text area. Inside a scrolled list of files
// the header stays just below the file's pinned header while the hunk scrolls past, the text
// area's horizontal bar stays at the bottom of its visible part, and the edges of the text area
// can be dragged to show more or fewer unchanged lines.
#pragma once

#include "corvane/diff/file/file_diff_control.h"
#include "corvane/diff/hunk/context_drag_handler.h"
#include "corvane/diff/hunk/hunk_actions_handler.h"
#include "ui/builders/containers/scroll_lookup.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/widgets/scroll/scroll_target.h"

#include <cstdint>
#include <functional>
#include <memory>

// Main thread. Class record "hunk_container" (parent "themed_control", property "spacing", default
// 0). The drag callbacks, the context counts and line_height are set by whoever builds the hunk.
class hunk_container : public themed_control, public scroll_data_source::subscriber, public reveal_landmark {
public:
    // Drag zone ids.
    static constexpr int32_t top_zone = 1;
    static constexpr int32_t bottom_zone = 2;

    // header is made a child; on_full_context is run by "toggle_full_context".
    hunk_container(control* header, int64_t line_offset,
                   std::function<void(hunk_container&)> on_full_context);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // Empty when that edge cannot be dragged.
    context_lines_callback expand_above;
    context_lines_callback expand_below;
    // The unchanged lines shown now at the top and at the bottom edge.
    int32_t context_above = 0;
    int32_t context_below = 0;
    // The text's line height in pixels.
    std::function<double()> line_height;

    control* header() const { return header_.get(); }
    control* body() const { return body_.get(); }
    const std::shared_ptr<hunk_actions_handler>& actions() const { return actions_; }
    // The display line of the file at which the hunk begins.
    int64_t line_offset() const { return line_offset_; }
    // The visible area's top-left corner relative to the body, as of the last layout or scroll.
    vec2 body_view_origin() const { return body_view_origin_; }
    const rect& viewport() const { return followed_.viewport; }

    // The same body changes nothing.
    void set_body(control* body);
    void set_actions(std::shared_ptr<hunk_actions_handler> actions) { actions_ = std::move(actions); }

    double spacing() const { return spacing_; }
    // UI-scaled; a change relayouts and tells the parent.
    void set_spacing(double spacing);

    // Scrolls the nearest scroll source so that the control's top shows just below the pinned
    // headers above it (this hunk's and the file's), animated.
    void reveal_under_headers(control& descendant);

    // --- control ---
    measure_result measure(vec2 available) override;
    void on_layout() override;
    // "toggle_full_context", then the hunk actions' commands.
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;
    void add_resize_handles(std::vector<resize_handle>& list) override;
    SP<drag_handler> drag_tracking_rect(int32_t id, const px_mouse_button_event_t& event) override;
    void on_focus_gained() override;
    void on_focus_lost() override;
    // With a body the hunk box ends the focus path: its commands act on the whole hunk.
    control* focused_child() const override;
    rect focus_highlight_rect() override;
    void child_measure_changed(control* child) override;
    void on_ancestors_changed() override;

    // --- scroll_data_source::subscriber ---
    // Moves the pinned header and the body's bar extent at once; nothing else is laid out again.
    void visible_rect_changed(const rect& visible) override;

    // --- reveal_landmark ---
    kind landmark_kind() const override { return hunk; }
    double header_height() const override { return header_ ? header_->height() : 0; }

protected:
    ~hunk_container() override;

private:
    void relayout();
    // The hunk box's top in the scroll content's coordinates.
    double top_in_content() const;
    // The height of the pinned header of the file diff around this hunk (0 without one).
    double file_header_height() const;
    // The steps of the layout that follow the viewport: the body's view origin and bar extent,
    // and the pinned header.
    void follow_viewport();

    SP<control> header_;
    SP<control> body_;
    std::shared_ptr<hunk_actions_handler> actions_;
    std::function<void(hunk_container&)> on_full_context_;
    int64_t line_offset_;
    vec2 body_view_origin_{0, 0};
    double spacing_ = 0;
    viewport_subscription followed_;
};
