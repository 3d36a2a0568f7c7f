// The read-only text controls that show a hunk: the common base of the inline and side-by-side
// panes. It adds to the text view the boxes around the lines selected for a hunk action, the
// "path", "line" and "col" context variables, and the link to the hunk's shared actions.
#pragma once

#include "corvane/diff/hunk/hunk_actions_handler.h"
#include "text/view/control/skyline_text_control.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class gutter_renderer;

// The new-side file line (0-based) of a display line; sets missing when the display line has no
// new-side line and a neighbouring line's number is answered instead.
using diff_line_number_function = std::function<int32_t(int32_t display_line, bool& missing)>;

class diff_text_control : public skyline_text_control {
public:
    // largest_line: the file's largest 0-based line number, which sets the gutter's digits.
    diff_text_control(TextBufferView* view, text_control_init_data init, int64_t largest_line,
                      bool has_more_commands, bool is_staged, std::string context_text, std::string path,
                      diff_line_number_function line_number_function);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    int digits() const { return digits_; }
    bool has_more_commands() const { return has_more_commands_; }
    bool is_staged() const { return is_staged_; }
    const std::string& context_text() const { return context_text_; }
    const std::string& path() const { return path_; }
    const diff_line_number_function& line_number_function() const { return line_number_function_; }

    const std::shared_ptr<hunk_actions_handler>& hunk_actions() const { return hunk_actions_; }
    void set_hunk_actions(std::shared_ptr<hunk_actions_handler> actions);

    // Theme properties; setters store a changed value and invalidate. The lengths are stored
    // scaled by the UI scale.
    rgba8 line_selection_color() const { return line_selection_color_; }
    rgba8 line_selection_border_color() const { return line_selection_border_color_; }
    float line_selection_border_width() const { return line_selection_border_width_; }
    float line_selection_border_radius() const { return line_selection_border_radius_; }
    void set_line_selection_color(rgba8 colour);
    void set_line_selection_border_color(rgba8 colour);
    void set_line_selection_border_width(float width);
    void set_line_selection_border_radius(float radius);

    // The text, then a box around every run of selected lines.
    void draw(px_render_context& context, rect clip) override;
    // The whole text at once: the scroll areas around it scroll.
    measure_result measure(vec2 available) override;
    // "path"; "line" and "col" (1-based) of the position under the point, or without one of the
    // end of the last selection region. A display line without a new-side line gives its
    // neighbour's line and "col" 1.
    void add_context_variables(context_variable_map& map, const vec2* point) override;
    // Laid out at full height: the enclosing views scroll vertically.
    bool scrolls_vertically() override { return false; }

protected:
    ~diff_text_control() override = default;
    // Draws the gutter through the given renderer, with the caret and selection lines marked.
    void draw_gutter_with(gutter_renderer& renderer, Canvas& canvas, rect dirty, bool focused,
                          std::vector<rect>& highlights);

private:
    int digits_;
    bool has_more_commands_;
    bool is_staged_;
    std::string context_text_;
    std::string path_;
    diff_line_number_function line_number_function_;
    std::shared_ptr<hunk_actions_handler> hunk_actions_;
    rgba8 line_selection_color_;
    rgba8 line_selection_border_color_;
    float line_selection_border_width_;
    float line_selection_border_radius_;
};

// The first diff text control depth-first among the control, its children and then its next
// siblings; null when there is none.
diff_text_control* first_diff_text_control(control& start);

// The layout position of the start of a row of the control's view.
vec2 row_position(skyline_text_control& text, int64_t row);
