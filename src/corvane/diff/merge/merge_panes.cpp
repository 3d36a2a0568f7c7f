// The merge panes: hunk edges joined across the columns, the side panes' hunk buttons and the
// merged pane's conflict bands.
#include "corvane/diff/merge/merge_panes.h"

#include "corvane/diff/merge/merge_container.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "platform/pixel_snap.h"
#include "render/px_render_context.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/syntax/schemes/scope_style.h"
#include "ui/widgets/buttons/button_control.h"

#include <algorithm>
#include <cmath>

namespace {

// Paints each pane's hunk edges with the curves joining them to a neighbouring pane, places the
// side panes' hunk buttons and tints the merged pane's conflicts. Hunks, merged regions and
// neighbour views are read from the owning container on every draw, whereas the buttons keep
// buffer offsets taken at construction. Band extents are handed in as text offsets and turned into
// heights only when needed, so they follow the current layout.
const char* const conflict_border_scope = "diff.inserted.char diff.border.merge-conflict";
const char* const merged_border_scope = "diff.inserted.char diff.border.merge-merged";
const char* const left_border_scope = "diff.inserted.char diff.border.merge-left";
const char* const right_border_scope = "diff.inserted.char diff.border.merge-right";

rgba8 scope_foreground(TextBufferView& view, const char* scope) {
    const scope_style* style = view.style_for_scope(substring(scope));
    return style ? style->foreground.to_rgba8() : view.settings_record.globals.foreground.to_rgba8();
}

// The start of a line of a pane's text; a line past the end is the end of the text.
int64_t pane_line_start(TextBufferView& view, int64_t line) {
    TextBuffer& buffer = view.buffer();
    if (line >= buffer.line_count())
        return buffer.size();
    return buffer.text_point(int32_t(std::max<int64_t>(line, 0)), 0, 1);
}

// Rounds to the nearest device pixel: at scale 2, 10.3 becomes 21 / 2 = 10.5. The scale must not
// be zero, which is why callers replace a non-positive one with 1.
double snap_to(double v, double scale) {
    return std::round(v * scale) / scale;
}

} // namespace

merge_pane_text_control::merge_pane_text_control(TextBufferView* view, text_control_init_data init,
                                                 merge_container_control& owner, merge_pane pane)
    : skyline_text_control(view, init), owner_(&owner), pane_(pane) {}

void merge_pane_text_control::draw(px_render_context& context, rect clip) {
    skyline_text_control::draw(context, clip);
    // draw_hunk_borders dereferences owner_ unchecked, so without an owner only the text is
    // painted.
    if (!owner_)
        return;
    context.save(false);
    // The curves end at the neighbour's heights, which can lie above or below this pane.
    context.clip_rect(local_rect());
    draw_hunk_borders(context);
    context.restore();
}

void merge_pane_text_control::draw_hunk_borders(px_render_context& context) {
    segments_.clear();
    merge_container_control& tool = *owner_;
    const merge_pane a = pane_;
    // The right pane joins the middle column; every other pane joins the left one, which so draws
    // straight lines.
    const merge_pane b = a == merge_pane::right ? tool.middle_pane() : merge_pane::left;
    TextBufferView& own = view();
    TextBufferView& neighbour = tool.pane_view(b);
    const rgba8 conflict = scope_foreground(own, conflict_border_scope);
    const rgba8 merged = scope_foreground(own, merged_border_scope);
    const rgba8 left = scope_foreground(own, left_border_scope);
    const rgba8 right = scope_foreground(own, right_border_scope);
    const double scale = dpi_scale() > 0 ? dpi_scale() : 1.0;
    // A whole number of device pixels, at least one: if ui_scaled(1) gives 1 at scale 1.5, 1.5
    // rounds to 2 and w is 2 / 1.5, about 1.33.
    const double w = std::max(1.0, std::round(std::round(ui_scaled(1)) * scale)) / scale;
    const double g = snap_to(gutter_width(), scale);
    const double x0 = visible_origin_x;
    const double x1 = x0 + g;
    const double W = width();
    // Turns a height in the neighbour into one in this pane: with its top at 120 in the window and
    // ours at 100, 20 is added.
    const double shift = tool.pane_text_control(b).bounds_in_window().y0 - bounds_in_window().y0;

    rgba8 previous = merged;
    const std::vector<merge_hunk>& hunks = tool.hunks();
    for (size_t i = 0; i < hunks.size(); ++i) {
        const merge_hunk& h = hunks[i];
        // A hunk with no flag set takes the colour of the hunk before it, or the merged colour if
        // it is the first.
        rgba8 colour = previous;
        if (h.conflict)
            colour = tool.has_label(i) ? conflict : merged;
        else if (h.left_changed && h.right_changed)
            colour = merged;
        else if (h.left_changed)
            colour = left;
        else if (h.right_changed)
            colour = right;
        // Stored before the skip below, so a hunk that is not drawn still passes its colour on.
        previous = colour;
        int64_t region_begin = 0, region_end = 0;
        const bool has_region = tool.hunk_region(i, region_begin, region_end);
        // Without its region the merged text has no position for this hunk. Pairs of other panes
        // go by line numbers and are still drawn.
        if ((a == merge_pane::merged || b == merge_pane::merged) && !has_region)
            continue;
        for (int edge = 0; edge < 2; ++edge) {
            const auto position = [&](merge_pane pane, TextBufferView& v) {
                if (pane == merge_pane::merged)
                    return edge == 0 ? region_begin : region_end;
                const uint32_t column = pane_column(pane);
                return pane_line_start(v, h.start[column] + (edge == 0 ? 0 : h.count[column]));
            };
            // Half the width is added after snapping, so a stroke centred on this height fills
            // whole device pixels.
            const double ya = snap_to(own.text_to_layout(position(a, own)).y, scale) + w / 2;
            const double yb =
                snap_to(neighbour.text_to_layout(position(b, neighbour)).y + shift, scale) + w / 2;
            line_style style;
            style.color = colour;
            style.width = float(w);
            style.antialias = true;
            // Each inner control point shares the height of its end, so the curve leaves both ends
            // level. For g = 20 the points lie at 0, 8, 12 and 20 from x0.
            vec2 p0{x0, yb}, p1{x0 + 0.4 * g, yb}, p2{x1 - 0.4 * g, ya}, p3{x1, ya};
            context.draw_bezier(&p0, &p1, &p2, &p3, style);
            segments_.push_back({{x1, ya}, {W, ya}, colour});
        }
    }
    // A second pass, so the straight edges lie over all the curves.
    for (merge_border_segment& s : segments_) {
        line_style style;
        style.color = s.color;
        style.width = float(w);
        context.draw_line(&s.start, &s.end, style);
    }
}

namespace {

// A hunk's "Use this hunk" button sits in the gutter beside the hunk's lines; its tip opens below
// those lines rather than over the text it offers.
class use_hunk_button final : public button_control {
public:
    // The bottom of the hunk's lines, in the pane's coordinates as the button's bounds are.
    double hunk_bottom = 0;

    SP<control> create_tool_tip(vec2 point, rect& anchor) override {
        // Only ever lowers the anchor's bottom: a hunk shorter than its button leaves it as it
        // was.
        anchor.y1 = std::max(anchor.y1, hunk_bottom);
        return button_control::create_tool_tip(point, anchor);
    }

protected:
    ~use_hunk_button() override = default;
};

} // namespace

merge_side_text_control::merge_side_text_control(TextBufferView* view, text_control_init_data init,
                                                 merge_container_control& owner, merge_pane side)
    : merge_pane_text_control(view, init, owner, side) {
    const std::vector<merge_hunk>& hunks = owner.hunks();
    for (size_t j = 0; j < hunks.size(); ++j) {
        const merge_hunk& h = hunks[j];
        SP<button_control> button(new use_hunk_button);
        if (h.conflict)
            button->set_class(side == merge_pane::left ? "button_control use_hunk_button conflict left"
                                                       : "button_control use_hunk_button conflict right");
        else
            button->set_class(side == merge_pane::left ? "button_control use_hunk_button left"
                                                       : "button_control use_hunk_button right");
        button->tool_tip = "Use this hunk";
        button->tool_tip_command = std::string(side == merge_pane::left ? "use_left_hunk" : "use_right_hunk");
        // The hunk is captured by index, so hunks must keep their order while the pane lives. The
        // owner is looked up at the click, and a null one makes it do nothing.
        button->set_on_click([this, side, j] {
            if (merge_container_control* tool = this->owner())
                tool->use_hunk(side, j);
        });
        add_child(button.get());
        // These offsets are taken once and stay right only while this side's text is unchanged.
        const uint32_t column = pane_column(side);
        buttons_.push_back({button, pane_line_start(*view, h.start[column]),
                            pane_line_start(*view, h.start[column] + h.count[column])});
    }
}

void merge_side_text_control::on_layout() {
    skyline_text_control::on_layout();
    TextBufferView& v = view();
    const double scale = dpi_scale() > 0 ? dpi_scale() : 1.0;
    // Sits 4 + 3 scaled units left of the line numbers' right edge, but not left of the visible
    // origin: a width of 40 gives 33, a width of 5 gives 0 with the origin at 0 and no scaling.
    const double x = std::max(visible_origin_x, double(v.line_numbers_width(v.settings_record.line_numbers)) -
                                                    ui_scaled(4) + visible_origin_x - ui_scaled(3));
    for (hunk_button& b : buttons_) {
        const double y_start = v.text_to_layout(b.start).y;
        const double y_end = v.text_to_layout(b.end).y;
        const measure_result m = b.button->measure({0, 0});
        // Centres the button on the hunk in device pixels: 60 high with a 20 high button at scale
        // 1 gives 20.5, rounded to 21. A hunk shorter than the button gives a negative offset,
        // which the next line stops at the top of the text.
        const double n = std::round(((y_end - y_start - m.preferred.y) * 0.5 + 0.5) * scale);
        const double top = std::max(0.0, y_start + n / scale);
        const vec2 size{std::max(m.minimum.x, m.preferred.x), std::max(m.minimum.y, m.preferred.y)};
        b.button->set_bounds({x, top, x + size.x, top + size.y});
        // The cast holds because the constructor puts nothing but use_hunk_button objects into
        // buttons_.
        static_cast<use_hunk_button&>(*b.button).hunk_bottom = y_end;
    }
}

// Replaces the whole list. The extents must be in text order, since draw_background searches them
// by halving.
void merge_result_text_control::set_band_extents(std::vector<std::pair<int64_t, int64_t>> extents) {
    band_extents_ = std::move(extents);
    invalidate();
}

std::pair<double, double> merge_result_text_control::band_heights(size_t band) {
    const auto [begin, end] = band_extents_[band];
    return {view().text_to_layout(begin).y, view().text_to_layout(end).y};
}

std::vector<std::pair<double, double>> merge_result_text_control::bands() {
    std::vector<std::pair<double, double>> out;
    out.reserve(band_extents_.size());
    for (size_t i = 0; i < band_extents_.size(); ++i)
        out.push_back(band_heights(i));
    return out;
}

void merge_result_text_control::draw(px_render_context& context, rect clip) {
    // Stored before the base class draws, because draw_background is not passed the clip and reads
    // it from here.
    drawn_clip_ = clip;
    merge_pane_text_control::draw(context, clip);
}

void merge_result_text_control::draw_background(px_render_context& context, Canvas&) {
    if (band_extents_.empty())
        return;
    rgba8 colour = scope_foreground(view(), conflict_border_scope);
    // A light wash of the conflict colour, so that the text stays readable on it.
    colour.value = (colour.value & 0x00FFFFFF) | (0x30u << 24);
    rect_style fill;
    fill.color = colour;
    // The extents follow the text in order, so their heights grow with them: the first band that
    // reaches the clip is found by halving, and the bands after it are drawn until one starts below.
    TextBufferView& v = view();
    size_t first = 0;
    size_t count = band_extents_.size();
    // With band bottoms at 100, 200, 300 and 400 and the clip starting at 250, index 2 is tried,
    // then index 1, and first ends as 2. A band ending exactly at the clip's top is kept.
    while (count > 0) {
        const size_t half = count / 2;
        if (v.text_to_layout(band_extents_[first + half].second).y < drawn_clip_.y0) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    for (size_t i = first; i < band_extents_.size(); ++i) {
        const auto [top, bottom] = band_heights(i);
        if (top > drawn_clip_.y1)
            break;
        // The bottom is never above the top, so an empty extent gives a rectangle of no height.
        rect r{0, top, width(), std::max(bottom, top)};
        context.draw_rect(&r, fill);
    }
}

void merge_result_text_control::set_visible_rect(const rect& visible, const rect& destination) {
    skyline_text_control::set_visible_rect(visible, destination);
    // The bands are first requested once a visible rectangle has been set. The flag is raised
    // before the call so that a nested call cannot repeat it; without an owner it stays down and
    // the next call tries again.
    if (!bands_made_ && owner()) {
        bands_made_ = true;
        owner()->update_bands();
    }
}
