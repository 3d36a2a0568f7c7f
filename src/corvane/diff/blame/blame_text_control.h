// The blame view's text control: the file read-only, with a gutter that shows who last changed
// each line and when, a hover popup with the line's commit, and a click that highlights every
// line of one commit (with bands on the scroll bar).
#pragma once

#include "corvane/diff/blame/blame_colors.h"
#include "corvane/diff/blame/blame_line.h"
#include "corvane/diff/blame/blame_popup_text.h"
#include "corvane/operations/dates/date_text.h"
#include "corvane/operations/graph/graph_handle.h"
#include "ostrel/objects/object_id.h"
#include "text/view/control/skyline_text_control.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

struct blame_data;

class blame_text_control : public skyline_text_control {
public:
    // A std::function: the page's one reaction to a followed popup link.
    using navigate_function = std::function<void(const ostrel::object_id&, const std::string&, uint64_t)>;

    blame_text_control(TextBufferView* view, text_control_init_data init);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // Rebuilds the entries from the blame under the graph's lock, then their colours and ages.
    void set_blame_data(const blame_data& data);
    // Shows the start of the line once the view has been scrolled the first time.
    void set_line(uint64_t value);

    std::string path;
    uint64_t line = 0;
    ostrel::object_id commit;
    graph_handle graph;
    clock_format clock = clock_format::system;
    navigate_function navigate;

    std::vector<blame_line> entries;
    blame_palette colors;
    uint32_t num_colors = 20;
    bool palette_dirty = true;
    ostrel::object_id highlighted_commit;
    int64_t hovered_line = -1;
    double popup_approach = std::numeric_limits<double>::max();
    bool first_scroll_pending = true;
    // The clock texture; 0 when it could not be requested.
    uint32_t icon = 0;
    // Read instead of the clock while set (tests).
    std::function<ostrel::packed_time()> now;

    // Theme properties: setting a colour, or another colour count (clamped to 1..19), recolours.
    rgba8 color(uint32_t index) const { return colors[index % blame_color_count]; }
    void set_color(uint32_t index, rgba8 value);
    void set_num_colors(uint32_t count);

    // The blame column: the clock, the short id and the initials.
    double blame_column_width();
    // Recomputes the palette when it is out of date.
    void update_palette();
    // Bands on the vertical scroll bar for the highlighted commit's runs of lines.
    void rebuild_scroll_marks();
    // What the popup's link leads to now.
    const blame_popup_text& popup_text() const { return popup_text_; }

    double gutter_width() override;
    void draw_gutter(Canvas& canvas, rect dirty, rect column, bool focused,
                     std::vector<rect>& highlights) override;
    void draw(px_render_context& context, rect clip) override;
    bool handle_event(const px_event_t& event) override;
    bool query_context(const context_rule& rule) override;
    void add_context_variables(context_variable_map& map, const vec2* point) override;
    measure_result measure(vec2 available) override;
    void set_visible_rect(const rect& visible, const rect& destination) override;

protected:
    ~blame_text_control() override;

private:
    bool pointer_moved_over(const px_event_t& event);
    bool pressed(const px_event_t& event);
    // The entry row under a point of the control, -1 beyond the entries; and the text position.
    std::pair<int64_t, int64_t> row_at(vec2 local, int32_t* zone = nullptr);
    vec2 local_point(vec2 window_point) const;
    void show_commit_popup(int64_t row, int64_t position);
    void draw_block_separators(px_render_context& context, rect clip);

    blame_popup_text popup_text_;
};
