// The diff text control: its class record with the selection-box properties, the boxes around
// the selected lines, its context variables and its size.
#include "corvane/diff/text/diff_text_control.h"

#include "corvane/diff/text/diff_gutters.h"
#include "corvane/diff/text/whole_text_measure.h"
#include "platform/pixel_snap.h"
#include "render/px_render_context.h"
#include "render/text/unicode_font.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/storage/model/token_storage.h"
#include "text/view/render/token_renderer.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/registry/property_kinds.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

// Red 64, green 64, blue 117; alpha 10 and 50 of 255.
constexpr rgba8 default_selection_fill{0x0A754040u};
// The same hue as the fill with a stronger alpha. Alpha is the highest byte and red the lowest:
// 0x32 is 50, 0x75 is the blue 117.
constexpr rgba8 default_selection_border{0x32754040u};
// Unscaled; it serves as both width and radius. The constructor scales it just as the setters do.
constexpr float default_selection_length = 2;

property_table make_diff_text_properties() {
    property_table table;
    register_property<diff_text_control, rgba8>(
        table, "line_selection_color", [](const diff_text_control& c) { return c.line_selection_color(); },
        [](diff_text_control& c, rgba8 v) { c.set_line_selection_color(v); }, default_selection_fill);
    register_property<diff_text_control, rgba8>(
        table, "line_selection_border_color",
        [](const diff_text_control& c) { return c.line_selection_border_color(); },
        [](diff_text_control& c, rgba8 v) { c.set_line_selection_border_color(v); },
        default_selection_border);
    // The setter takes an unscaled length and the getter answers the scaled one, so the two differ
    // whenever the UI scale is not 1. The default is given unscaled, as the setter expects.
    register_property<diff_text_control, float>(
        table, "line_selection_border_width",
        [](const diff_text_control& c) { return c.line_selection_border_width(); },
        [](diff_text_control& c, float v) { c.set_line_selection_border_width(v); },
        default_selection_length);
    register_property<diff_text_control, float>(
        table, "line_selection_border_radius",
        [](const diff_text_control& c) { return c.line_selection_border_radius(); },
        [](diff_text_control& c, float v) { c.set_line_selection_border_radius(v); },
        default_selection_length);
    return table;
}

// The caret lines and the lines that end a selection, as the text view's own gutter marks them.
void marked_lines(TextBufferView& view, line_positions& carets, line_positions& selections) {
    TokenStorage& storage = view.buffer().storage();
    // With this setting off, a caret's line goes into the selections list instead of the carets
    // list.
    const bool highlight = view.settings_record.highlight_line;
    for (const text_region& r : view.selection()->regions().regions) {
        // The larger end counts, whichever way the selection was made, so a selection over several
        // rows marks only the row where it ends.
        const int64_t end = r.a == r.b ? r.b : std::max(r.a, r.b);
        const int64_t row = storage.row_at(end);
        (r.a == r.b && highlight ? carets : selections)
            .push_back({storage.row_start(row), storage.row_start(row + 1)});
    }
}

// One box per run of selected rows, in the coordinates whose x 0 lies one pixel right of the
// text's left edge. A box that starts inside or right below the previous one extends it.
std::vector<rect> selection_boxes(diff_text_control& text, const index_set& rows) {
    // Works in layout coordinates of the view; draw supplies the horizontal shift and the clip.
    TextBufferView& view = text.view();
    TokenStorage& storage = view.buffer().storage();
    const view_settings& s = view.settings_record;
    const double line_height = s.layout.base_font ? double(s.layout.base_font->line_height) : 0.0;
    // Boxes are drawn shifted by the gutter width and one pixel when the text starts right after
    // the gutter, so subtracting both puts their right side at the control's right edge.
    const double right = text.width() - 1 - text.gutter_width();
    std::vector<rect> boxes;
    for (const index_set::range& run : rows.ranges()) {
        const int64_t start = storage.row_start(run.begin);
        const int64_t last_start = storage.row_start(run.end - 1);
        const int64_t next = storage.row_start(run.end);
        // Stops before the line feed, so that the position still belongs to the run's last row and
        // not to the one below. In "ab\ncd" a run of row 0 has next 3 and end 2. The first test
        // keeps char_at away from an empty last row, where the character before belongs to another
        // row.
        const int64_t end =
            next > last_start && storage.char_at(next - 1) == U'\n' ? next - 1 : storage.size();
        const double top = view.text_to_layout(start).y - s.layout.line_padding_top;
        // The extra pixel lets the bottom border lie just below the row.
        const double bottom = view.text_to_layout(end).y + line_height + s.layout.line_padding_bottom + 1;
        // Only the previous box is compared, so this counts on runs in ascending order. With a
        // line height of 20 and no padding, a box from 0 ends at 21; a run with its top at 20
        // joins it and moves the bottom to 40, since the extra pixel is taken off again.
        if (!boxes.empty() && top <= boxes.back().y1)
            boxes.back().y1 = bottom - 1;
        else
            boxes.push_back({-1, top, right, bottom});
    }
    return boxes;
}

} // namespace

const control_class_info& diff_text_control::class_record() {
    // Built on the first call, so the base class's record is fetched at that moment and does not
    // depend on the order in which static objects of different source files are initialised.
    static const control_class_info record = make_class_record(
        "diff_text_control", make_diff_text_properties(), &skyline_text_control::class_record());
    return record;
}

// Neither pane class overrides this, so both answer this record and share its four properties.
const control_class_info& diff_text_control::get_class_record() const {
    return class_record();
}

// The digit count is fixed here for the control's lifetime; both panes derive their gutter width
// from it on each call. The default lengths are scaled as in the setters, so setting a default
// again at the same UI scale counts as no change.
diff_text_control::diff_text_control(TextBufferView* view, text_control_init_data init, int64_t largest_line,
                                     bool has_more_commands, bool is_staged, std::string context_text,
                                     std::string path, diff_line_number_function line_number_function)
    : skyline_text_control(view, init), digits_(diff_line_digits(largest_line)),
      has_more_commands_(has_more_commands), is_staged_(is_staged), context_text_(std::move(context_text)),
      path_(std::move(path)), line_number_function_(std::move(line_number_function)),
      line_selection_color_(default_selection_fill), line_selection_border_color_(default_selection_border),
      line_selection_border_width_(float(ui_scaled(default_selection_length))),
      line_selection_border_radius_(float(ui_scaled(default_selection_length))) {}

// Does not invalidate: a new handler's boxes show at the next draw. Null is allowed and turns the
// boxes off.
void diff_text_control::set_hunk_actions(std::shared_ptr<hunk_actions_handler> actions) {
    hunk_actions_ = std::move(actions);
}

void diff_text_control::set_line_selection_color(rgba8 colour) {
    if (colour == line_selection_color_)
        return;
    line_selection_color_ = colour;
    invalidate();
}

void diff_text_control::set_line_selection_border_color(rgba8 colour) {
    if (colour == line_selection_border_color_)
        return;
    line_selection_border_color_ = colour;
    invalidate();
}

void diff_text_control::set_line_selection_border_width(float width) {
    // Scaled before the comparison, because the field holds the scaled length. If 2 scales to 4,
    // setting 2 again compares 4 with 4 and causes no redraw.
    const auto scaled = float(ui_scaled(width));
    if (scaled == line_selection_border_width_)
        return;
    line_selection_border_width_ = scaled;
    invalidate();
}

void diff_text_control::set_line_selection_border_radius(float radius) {
    const auto scaled = float(ui_scaled(radius));
    if (scaled == line_selection_border_radius_)
        return;
    line_selection_border_radius_ = scaled;
    invalidate();
}

void diff_text_control::draw(px_render_context& context, rect clip) {
    // The text comes first, so the boxes lie over it; the fill therefore needs a low alpha, as its
    // default has, to keep the text readable.
    skyline_text_control::draw(context, clip);
    if (!hunk_actions_ || hunk_actions_->selected_lines.empty())
        return;
    TextBufferView& v = view();
    const double g = gutter_width();
    const double far = std::numeric_limits<float>::max();
    context.save(false);
    // Keeps the boxes out of the gutter, also when the view is scrolled sideways, hence the
    // displayed position. The other three sides are in effect unbounded. It must come before the
    // translation, as its coordinates are not shifted.
    context.clip_rect({v.displayed_position.x + g, -far, far, far});
    const rect t = centred_text_rect(v, float(g), local_rect());
    const double scale = dpi_scale();
    // Rounds in device pixels and converts back, so that the vertical edges stay sharp. At a scale
    // of 1.5 and a text start of 50.2, 51.2 x 1.5 = 76.8 becomes 77, and the shift is 77 / 1.5.
    // The added pixel is balanced by the boxes' left side of -1.
    context.translate(snap_round((t.x0 + 1) * scale) / scale, 0);
    const argb_color border_colour = color_to_argb(color::from_rgba8(line_selection_border_color_));
    for (rect box : selection_boxes(*this, hunk_actions_->selected_lines)) {
        float radii[4];
        border_style border;
        for (int i = 0; i < 4; ++i) {
            radii[i] = line_selection_border_radius_;
            border.widths[i] = line_selection_border_width_;
            border.colors[i] = border_colour;
        }
        context.draw_rounded_rect(&box, line_selection_color_, radii, &border);
    }
    // Undoes both the clip and the translation, which would otherwise affect what is drawn next.
    context.restore();
}

measure_result diff_text_control::measure(vec2 available) {
    return whole_text_measure(*this, available);
}

void diff_text_control::add_context_variables(context_variable_map& map, const vec2* point) {
    map["path"] = path_;
    TextBufferView& v = view();
    // Remains 0, the start of the text, when there is neither a point nor a selection region.
    int64_t position = 0;
    if (point) {
        const rect window = bounds_in_window();
        const rect t = centred_text_rect(v, float(gutter_width()), local_rect());
        // The point is in window coordinates: taking off the control's origin and then the text's
        // gives layout coordinates. With x 300, a control at 200 and text at 60, the layout x is
        // 40.
        position = v.layout_to_text({point->x - window.x0 - t.x0, point->y - window.y0 - t.y0});
    } else if (!v.selection()->regions().regions.empty()) {
        position = v.selection()->regions().regions.back().b;
    }
    int32_t row = 0, column = 0;
    v.buffer().storage().row_col(position, row, column);
    bool missing = false;
    // Without a function the display row itself serves as the line, and the column is kept.
    const int64_t line = line_number_function_ ? line_number_function_(row, missing) : row;
    // The column was measured in a display line that the new side lacks, so it means nothing in
    // the neighbour's line.
    if (missing)
        column = 0;
    map["line"] = std::to_string(line + 1);
    map["col"] = std::to_string(int64_t(column) + 1);
}

void diff_text_control::draw_gutter_with(gutter_renderer& renderer, Canvas& canvas, rect dirty, bool focused,
                                         std::vector<rect>& highlights) {
    // Only a TokenRenderer can draw this gutter; with another renderer, or none, nothing is drawn
    // and highlights stays as it was.
    auto* layout = dynamic_cast<TokenRenderer*>(view().renderer().get());
    if (!layout)
        return;
    line_positions carets, selections;
    // Collected anew for each drawing, so the marks follow the current selection.
    marked_lines(view(), carets, selections);
    layout->draw_gutter(canvas, renderer, dirty, view().settings_record, focused, carets, selections,
                        highlights);
}

// The siblings after start are searched as well, so a caller that wants a single subtree must
// start at that subtree's first child. Each control is tested before its children.
diff_text_control* first_diff_text_control(control& start) {
    for (control* c = &start; c; c = c->next_sibling()) {
        if (auto* text = dynamic_cast<diff_text_control*>(c))
            return text;
        // One call covers the whole list of children, because the loop inside it walks their
        // siblings; recursion is only as deep as the control tree.
        if (control* child = c->first_child())
            if (diff_text_control* found = first_diff_text_control(*child))
                return found;
    }
    return nullptr;
}

// The answer is in layout coordinates, not window ones, and lies below the row's top padding:
// selection_boxes subtracts that padding from the same kind of value to reach the row's upper
// edge.
vec2 row_position(skyline_text_control& text, int64_t row) {
    TextBufferView& view = text.view();
    return view.text_to_layout(view.buffer().storage().row_start(row));
}
