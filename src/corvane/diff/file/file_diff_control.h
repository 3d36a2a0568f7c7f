// One changed file as a header row over its body. The file collapses to its header; inside a
// scroll area the header stays pinned at the top of the view while the rest of the file is shown.
#pragma once

#include "corvane/diff/file/shared_parts.h"
#include "ui/builders/containers/scroll_lookup.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/widgets/scroll/scroll_target.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Called with the command list when a file diff's commands are made.
using added_commands_function = std::function<void(std::vector<std::unique_ptr<command>>&)>;

// Main thread. Class record "file_diff_control" (parent "themed_control", property "spacing",
// default 0). Attributes: "expanded" while expanded (also on the header's disclosure button),
// "selected" on the header while the file diff is on the focus path.
class file_diff_control : public themed_control,
                          public scroll_data_source::subscriber,
                          public reveal_landmark {
public:
    file_diff_control(std::string path, std::function<void(bool)> on_toggle, bool collapsed);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    const std::string& path() const { return path_; }
    control* header() const { return header_.get(); }
    control* body() const { return body_.get(); }
    bool collapsed() const { return collapsed_; }
    const std::function<void(bool)>& on_toggle() const { return on_toggle_; }
    const rect& viewport() const { return followed_.viewport; }
    scroll_data_source* scroll_source() const { return followed_.source; }

    added_commands_function added_commands;
    bool is_staged = false;
    bool is_submodule = false;
    // The preferred width is reported as 0, so a long line does not widen the list of files.
    bool zero_width_measure = true;

    // Each installs its control in place of the old one (null removes it); the same control
    // changes nothing.
    void set_header(control* header);
    void set_body(control* body);
    // Moves the focus link to the header (collapsed) or the body (expanded) and flips "expanded".
    void set_collapsed(bool collapsed);

    // The gap between header and body, in layout units.
    double spacing() const { return spacing_; }
    // UI-scaled; a change relayouts and tells the parent.
    void set_spacing(double spacing);

    // The header's y within the file diff for the current viewport: pinned below the viewport's top
    // while the file diff reaches past it, else at the top content margin.
    double pinned_header_y();

    // --- control ---
    bool handle_event(const px_event_t& event) override;
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;
    // "collapsible", "is_staged", "is_diff" and "is_submodule", each with "equal" and "not_equal".
    bool query_context(const context_rule& query) override;
    void add_context_variables(context_variable_map& map, const vec2* point) override;
    // Collapsed or bodiless, the file diff is one focus stop; else its body offers the stops.
    bool is_focusable() override;
    void collect_focusable(control_list& list) override;
    void on_focus_gained() override;
    void on_focus_lost() override;
    void set_content_margin(const rect& margin) override;
    void child_measure_changed(control* child) override;
    void on_ancestors_changed() override;
    // Cached for the last offered size.
    measure_result measure(vec2 available) override;
    void on_layout() override;

    // --- scroll_data_source::subscriber ---
    // Lays out again only when the pinned header has to move.
    void visible_rect_changed(const rect& visible) override;

    // --- reveal_landmark ---
    kind landmark_kind() const override { return file_diff; }
    double header_height() const override;

protected:
    ~file_diff_control() override;

private:
    void relayout();

    std::string path_;
    SP<control> header_;
    SP<control> body_;
    std::function<void(bool)> on_toggle_;
    bool collapsed_;
    double spacing_ = 0;
    viewport_subscription followed_;
    bool measure_valid_ = false;
    vec2 measured_for_;
    measure_result measured_;
};
