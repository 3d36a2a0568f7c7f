// Drawing the commit graph cell of a history row, its palette properties and its click.
#include "corvane/views/history/commit_edges_control.h"

#include <algorithm>
#include <bit>

#include "core/base/log.h"
#include "core/concurrency/clock.h"
#include "platform/pixel_snap.h"
#include "render/px_render_context.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/buttons/button_press_drag_handler.h"

namespace {

// Paints one row's slice of the commit graph from lane masks in which bit i stands for lane i. The
// drawing walks the lanes and strokes straight lines and curves, then puts the node over them, and
// finally fades whatever runs past the available width. Lane positions come from lane_centre_x,
// which graph_width shares, so the overflow test agrees with what is drawn. The setters ignore
// values that change nothing and otherwise ask for a repaint. Mouse events inside the graph area
// drive the hover state and the toggle callback.
constexpr std::array<rgba8, commit_edges_control::max_colors> default_colors = {
    rgba8{0xFF0000FF}, rgba8{0xFF0080FF}, rgba8{0xFF00FFFF}, rgba8{0xFF00FF00},
    rgba8{0xFFFFFF00}, rgba8{0xFFFF0000}, rgba8{0xFFFF0080}, rgba8{0xFFFF00FF},
};

// With the index as a template parameter, the accessor lambdas need no captures.
template <uint32_t index>
void register_color(property_table& table) {
    register_property<commit_edges_control, rgba8>(
        table, "color" + std::to_string(index),
        [](const commit_edges_control& c) { return c.lane_color(index); },
        [](commit_edges_control& c, rgba8 v) { c.set_lane_color(index, v); }, default_colors[index]);
}

// Each palette slot needs its own call, as the index is fixed at compile time; a slot added to
// max_colors without one would have no property.
property_table make_edges_properties() {
    property_table table;
    register_color<0>(table);
    register_color<1>(table);
    register_color<2>(table);
    register_color<3>(table);
    register_color<4>(table);
    register_color<5>(table);
    register_color<6>(table);
    register_color<7>(table);
    register_property<commit_edges_control, uint32_t>(
        table, "num_colors", [](const commit_edges_control& c) { return c.num_colors(); },
        [](commit_edges_control& c, uint32_t v) { c.set_num_colors(v); }, commit_edges_control::max_colors);
    register_property<commit_edges_control, double>(
        table, "line_width", [](const commit_edges_control& c) { return c.line_width(); },
        [](commit_edges_control& c, double v) { c.set_line_width(v); }, 1.0);
    return table;
}

// Binding this reference builds the class record during static initialization.
[[maybe_unused]] const control_class_info& commit_edges_control_startup_record =
    commit_edges_control::class_record();

// Alpha sits in the top byte and the lower 24 bits stay: 0xFF0080FF with an alpha of 127 becomes
// 0x7F0080FF.
rgba8 with_alpha(rgba8 c, uint32_t alpha) {
    return rgba8{(c.value & 0x00FFFFFFu) | (alpha << 24)};
}

// The lanes of a mask at or above 0 that the drawing walks.
constexpr int32_t lane_count = 64;

} // namespace

commit_edges_control::commit_edges_control() : line_width_(ui_scaled(1)), colors_(default_colors) {
    lanes_.node_lane = 0;
    // No node is painted until set_lanes asks for one.
    lanes_.draw_node = 0;
}

const control_class_info& commit_edges_control::class_record() {
    static const control_class_info record =
        make_class_record("commit_edges_control", make_edges_properties(), &control::class_record());
    return record;
}

const control_class_info& commit_edges_control::get_class_record() const {
    return class_record();
}

void commit_edges_control::set_lanes(const history_row_lanes& lanes) {
    // A field that draw or graph_width comes to read must join this list; otherwise a change in it
    // alone would be neither stored nor painted.
    const bool drawn_differently = lanes.node_lane != lanes_.node_lane || lanes.new_lane != lanes_.new_lane ||
                                   lanes.root != lanes_.root || lanes.draw_node != lanes_.draw_node ||
                                   lanes.joining != lanes_.joining || lanes.branching != lanes_.branching ||
                                   lanes.passing != lanes_.passing || lanes.pending != lanes_.pending;
    if (!drawn_differently)
        return;
    lanes_ = lanes;
    // The masks and the node lane decide graph_width, so the parent hears of it; the collapsed and
    // expandable setters only repaint.
    if (parent())
        parent()->child_measure_changed(this);
    invalidate();
}

void commit_edges_control::set_collapsed(bool collapsed) {
    if (collapsed_ == collapsed)
        return;
    collapsed_ = collapsed;
    invalidate();
}

void commit_edges_control::set_expandable(bool expandable) {
    if (expandable_ == expandable)
        return;
    expandable_ = expandable;
    invalidate();
}

void commit_edges_control::set_lane_color(uint32_t index, rgba8 color) {
    if (colors_[index % max_colors] == color)
        return;
    // The remainder keeps every index inside the array.
    colors_[index % max_colors] = color;
    invalidate();
}

void commit_edges_control::set_num_colors(uint32_t count) {
    // At least 1, because the drawing takes lane numbers modulo this count.
    const uint32_t clamped = std::clamp<uint32_t>(count, 1, max_colors);
    if (clamped == num_colors_)
        return;
    num_colors_ = clamped;
    invalidate();
}

void commit_edges_control::set_line_width(double width) {
    // Written so that NaN is refused by the clamp's comparisons rather than stored.
    const double clamped = width >= 1 ? (width <= 3 ? width : 3.0) : 1.0;
    // The member holds the scaled width, so the comparison is made after scaling. A width of 5 is
    // first cut to 3.
    const double scaled = ui_scaled(clamped);
    if (scaled == line_width_)
        return;
    line_width_ = scaled;
    invalidate();
}

// Lanes get narrower the further right they would lie at full width. With 100 available and a
// scale of 1, lanes 0 to 4 are 10 wide, lanes 5 and 6 are 5, lane 7 is 4 and later ones 3.
double commit_edges_control::lane_width(int32_t lane) const {
    const double base = ui_scaled(10);
    const double nominal = lane * base;
    if (nominal < 0.5 * available_width_)
        return base;
    if (nominal < 0.7 * available_width_)
        return ui_scaled(5);
    if (nominal < 0.8 * available_width_)
        return ui_scaled(4);
    return ui_scaled(3);
}

double commit_edges_control::lane_centre_x(int32_t lane) const {
    double x = 0;
    // Earlier lanes may differ in width, so they are summed: in the same example lane 5 is centred
    // at 50 + 2.5. A lane of -1 skips the loop and gets half of a full lane width.
    for (int32_t i = 0; i < lane; ++i)
        x += lane_width(i);
    return x + lane_width(lane) * 0.5;
}

double commit_edges_control::graph_width() const {
    const uint64_t used = lanes_.joining | lanes_.branching | lanes_.passing;
    // Finds the highest set bit: a mask of binary 10100 has 59 leading zeros and gives lane 4. An
    // empty mask would give -1, hence the separate 0. Pending bits are left out because they only
    // change the style of a line.
    int32_t widest = used ? int32_t(63 - std::countl_zero(used)) : 0;
    if (lanes_.node_lane >= widest)
        widest = lanes_.node_lane;
    return lane_centre_x(widest) + ui_scaled(12);
}

// Finds the colour that shows behind this control: the nearest themed ancestor whose bottom layer
// is not fully transparent, or white. The hollow node and the fade at the edge blend in with it.
rgba8 commit_edges_control::background_color() const {
    for (control* c = parent(); c; c = c->parent()) {
        const auto* themed = dynamic_cast<const themed_control*>(c);
        if (themed && themed->layer(0).opacity() != 0)
            return themed->layer(0).tint();
    }
    return rgba8{0xFFFFFFFF};
}

void commit_edges_control::draw(px_render_context& context, rect) {
    // Each history row paints one of these: the first one marks the first frame that shows history
    // rows, which start-up timing wants (once per process, with debug output only).
    static bool first_rows_logged = false;
    if (!first_rows_logged && debug_output_enabled) {
        first_rows_logged = true;
        log_stream() << "first history rows paint time: " << process_uptime_seconds();
    }
    const double s = dpi_scale();
    // Rounds to a whole device pixel and converts back, so that edges stay sharp at fractional
    // scales.
    auto snap = [s](double v) { return snap_round(v * s) / s; };
    const double h = height();
    const float w = float(snap(line_width_));
    const double half = w / 2.0;
    const double mid = snap(h * 0.5);
    const double quarter = mid * 0.5;
    // A stroke is centred on its coordinate, so half its width is added to the snapped position. A
    // width of 1 at 5 is centred on 5.5 and covers exactly 5 to 6.
    const double node_x = snap(lane_centre_x(lanes_.node_lane)) + half;
    const rgba8 background = background_color();

    context.begin_line_batch();
    for (int32_t i = 0; i < lane_count; ++i) {
        // The cast comes before the shift because i reaches 63, beyond a 32-bit integer.
        const uint64_t bit = uint64_t(1) << i;
        const bool is_node = i == lanes_.node_lane;
        const bool pending_here = (lanes_.pending & bit) != 0;
        // Other lanes are pending over the whole row; the node's own lane is pending below the
        // node only if it also starts here.
        const bool pending_below = pending_here && (!is_node || lanes_.new_lane);
        const bool passes = (lanes_.passing & bit) != 0;
        // The node's lane has an upper half unless it is new, and a root has one regardless. The
        // lower half is missing for a root. A passing lane has both.
        const bool upper = passes || (is_node && (!lanes_.new_lane || lanes_.root));
        const bool lower = passes || (is_node && !lanes_.root);
        const bool joins = (lanes_.joining & bit) != 0;
        const bool branches = (lanes_.branching & bit) != 0;
        if (!upper && !lower && !joins && !branches)
            continue;
        const rgba8 c = colors_[uint32_t(i) % num_colors_];
        auto style_for = [&](bool pending) {
            line_style style;
            // Pending lines are dashed and at half alpha, so 255 becomes 127.
            style.color = with_alpha(c, pending ? c.alpha() >> 1 : c.alpha());
            style.width = w;
            style.antialias = true;
            style.kind = pending ? line_kind::stippled : line_kind::solid;
            style.stipple_on = 3;
            style.stipple_off = 2;
            return style;
        };
        const line_style upper_style = style_for(pending_here);
        const line_style lower_style = style_for(pending_below);
        const double x = snap(lane_centre_x(i)) + half;
        // Halves of the same style go out as one stroke; a lane whose pending state changes at the
        // node needs two.
        if (upper && lower && pending_here == pending_below) {
            vec2 a{x, 0}, b{x, h};
            context.draw_line(&a, &b, upper_style);
        } else {
            if (upper) {
                vec2 a{x, 0}, b{x, mid};
                context.draw_line(&a, &b, upper_style);
            }
            if (lower) {
                vec2 a{x, mid}, b{x, h};
                context.draw_line(&a, &b, lower_style);
            }
        }
        if (joins) {
            // Runs from the node to the top edge of lane i. The last two points share x, so the
            // curve leaves the row vertically and meets the straight line of the row above.
            vec2 p0{node_x, mid}, p1{node_x + 1, quarter}, p2{x, quarter}, p3{x, 0};
            context.draw_bezier(&p0, &p1, &p2, &p3, upper_style);
        }
        if (branches) {
            // The mirror image towards the bottom edge, in the lower half's style.
            vec2 p0{node_x, mid}, p1{node_x + 1, h - quarter}, p2{x, h - quarter}, p3{x, h};
            context.draw_bezier(&p0, &p1, &p2, &p3, lower_style);
        }
    }
    context.end_line_batch();

    // Painted after the line batch so that the node covers the lines meeting in it.
    if (lanes_.draw_node) {
        const double y = mid + half;
        // Only an expandable node grows under the mouse, from 9 to 11 scaled units across.
        const double radius = (expandable_ && hover_ ? ui_scaled(11) : ui_scaled(9)) * 0.5;
        const float corner = float(ui_scaled(2));
        float radii[4] = {corner, corner, corner, corner};
        // The remainder is taken unsigned so that a lane of -1 still names a palette entry.
        const rgba8 node_color = colors_[uint32_t(lanes_.node_lane) % num_colors_];
        rect box{node_x - radius, y - radius, node_x + radius, y + radius};
        // Contexts take a border record always; zero widths draw none.
        border_style no_border;
        if (!expandable_) {
            context.draw_rounded_rect(&box, node_color, radii, &no_border);
        } else {
            border_style border;
            const argb_color border_color = color_to_argb(color::from_rgba8(node_color));
            for (int side = 0; side < 4; ++side) {
                border.widths[side] = w;
                border.colors[side] = border_color;
            }
            // The background fill hides the lines behind the node, leaving a hollow box; the dot
            // inside it appears only while the node is not collapsed.
            context.draw_rounded_rect(&box, background, radii, &border);
            if (!collapsed_) {
                const double inner = ui_scaled(5) * 0.5;
                float inner_radii[4] = {corner, corner, corner, corner};
                rect dot{node_x - inner, y - inner, node_x + inner, y + inner};
                context.draw_rounded_rect(&dot, node_color, inner_radii, &no_border);
            }
        }
    }

    // An overflowing graph is veiled rather than clipped: beyond the limit the background is laid
    // over it at alpha 220, so the lanes still show faintly.
    if (graph_width() > available_width_) {
        const double limit = available_width_;
        rect washed{limit, 0, width(), h};
        context.draw_rect(&washed, rect_style{with_alpha(background, 220)});
        // Five strips one unit wide soften the edge, with alphas of 200, 170, 140, 110 and 80 from
        // the limit leftwards.
        for (int j = 0; j < 5; ++j) {
            rect strip{limit - j - 1, 0, limit - j, h};
            context.draw_rect(&strip, rect_style{with_alpha(background, uint32_t(200 - 30 * j))});
        }
    }
}

bool commit_edges_control::inside_graph(vec2 window_point) const {
    // Event positions are in window coordinates, so the limit is offset by the control's left
    // edge.
    return window_point.x < bounds_in_window().x0 + available_width_;
}

bool commit_edges_control::handle_event(const px_event_t& event) {
    if (event.kind == px_event_mouse_move) {
        const bool over = inside_graph(event.move.position);
        // Moves within the same area cause no repaint; only crossing the limit does.
        if (over != hover_) {
            hover_ = over;
            invalidate();
        }
        return true;
    }
    if (event.kind == px_event_mouse_button) {
        // Other buttons and clicks to the right of the graph are reported as not handled.
        if (event.button.button != px_button_left || !inside_graph(event.button.position))
            return false;
        if (event.button.click_count > 0 && window()) {
            // The toggle runs from the handler's callback, not from this event. toggle_ is tested
            // at that moment, so a callback replaced or cleared meanwhile is respected.
            const SP<drag_handler> handler(new button_press_drag_handler(*this, [this] {
                if (toggle_)
                    toggle_();
            }));
            window()->begin_drag(handler.get());
        }
        return true;
    }
    return control::handle_event(event);
}

bool commit_edges_control::mouse_exit() {
    // Without this an expandable node would stay enlarged after the mouse has left, since no
    // further move arrives here to clear the flag.
    hover_ = false;
    invalidate();
    return true;
}
