// Mapping between the shared scroll position of side-by-side panes and one pane's lines.
#include "ui/builders/scrolling/fluid_scroll_handler.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/tree/focus.h"

namespace {

// Slack at a chunk's end, so that a position computed at the boundary stays in its chunk.
constexpr double boundary_slack = 0.00001;

// The side with the most lines decides a chunk's height in the shared document, so {10, 4, 0, 0}
// gives 10. A chunk with no lines on any side gives 0, which fluid_to_pane must not divide by.
double largest(const fluid_chunk& c) {
    return double(std::max({c.lines[0], c.lines[1], c.lines[2], c.lines[3]}));
}

} // namespace

fluid_scroll_handler::fluid_scroll_handler(control& text, scroll_target& text_target,
                                           std::vector<fluid_chunk> chunks, uint32_t pane_index,
                                           double line_height, double caret_width)
    : text_(&text), text_target_(text_target), chunks_(std::move(chunks)), pane_index_(pane_index % 4),
      line_height_(line_height), caret_width_(caret_width) {
    add_child(text_.get());
    focus(*text_, this);
}

fluid_scroll_handler::~fluid_scroll_handler() {
    // text_ is still held while this body runs; the text must let go of this handler before the
    // handler is gone.
    text_target_.set_scroller(nullptr);
}

// Walks the chunks with two running tops, f in the shared document and q in the pane, and
// interpolates in the chunk that holds p.y. With 10 lines at most, 4 in this pane and a line
// height of 20, shared y 100 is halfway through 200 and answers 40.
vec2 fluid_scroll_handler::fluid_to_pane(vec2 p) const {
    double f = 0, q = 0;
    const double h = line_height_;
    for (const fluid_chunk& c : chunks_) {
        const double m = largest(c);
        const double own = double(c.lines[pane_index_]);
        if (m > 0 && p.y < f + m * h + boundary_slack) {
            const double t = std::clamp((p.y - f) / (m * h), 0.0, 1.0);
            return {p.x, q + own * h * t};
        }
        q += own * h;
        f += m * h;
    }
    return {p.x, p.y - f + q};
}

vec2 fluid_scroll_handler::pane_to_fluid(vec2 p) const {
    double f = 0, q = 0;
    const double h = line_height_;
    for (const fluid_chunk& c : chunks_) {
        const double m = largest(c);
        const double own = double(c.lines[pane_index_]);
        // A chunk without lines here has no height to divide by, but its shared height still goes
        // into f, so later pane positions land below the gap.
        if (own > 0 && p.y < q + own * h + boundary_slack) {
            const double t = std::clamp((p.y - q) / (own * h), 0.0, 1.0);
            return {p.x, f + m * h * t};
        }
        q += own * h;
        f += m * h;
    }
    return {p.x, p.y - q + f};
}

void fluid_scroll_handler::set_chunks(std::vector<fluid_chunk> chunks) {
    chunks_ = std::move(chunks);
    mark_layout_dirty();
    // The preferred height comes from the chunks, so the parent has to hear of the change as well.
    if (control* up = parent())
        up->child_measure_changed(this);
}

measure_result fluid_scroll_handler::measure(vec2 available) {
    const vec2 text = text_->measure(available).preferred;
    double lines = 1;
    for (const fluid_chunk& c : chunks_)
        lines += largest(c);
    measure_result r;
    r.preferred = {text.x, std::max(line_height_ * lines + std::max(1.0, caret_width_), text.y)};
    return r;
}

void fluid_scroll_handler::on_layout() {
    text_->set_bounds({0, pane_offset_, width(), height()});
}

void fluid_scroll_handler::set_scroller(scroller* s) {
    outer_scroller_ = s;
    // The text is given this handler even when s is null; the forwarding methods then stop at
    // their check of outer_scroller_.
    text_target_.set_scroller(this);
}

void fluid_scroll_handler::set_scroll_position(vec2 position) {
    text_target_.set_scroll_position(fluid_to_pane(position));
}

vec2 fluid_scroll_handler::scroll_position() {
    return pane_to_fluid(text_target_.scroll_position());
}

void fluid_scroll_handler::set_visible_rect(const rect& visible, const rect& destination) {
    if (!(visible == visible_rect_)) {
        visible_rect_ = visible;
        mark_layout_dirty();
    }
    const vec2 centre{(visible.x0 + visible.x1) / 2, (visible.y0 + visible.y1) / 2};
    // In the example of fluid_to_pane, a viewport from 50 to 150 has its centre at 100, which maps
    // to 40, so the offset starts at 60.
    double offset = centre.y - fluid_to_pane(centre).y;
    const double scale = dpi_scale();
    // Rounds to whole device pixels at the current scale.
    offset = std::round(offset * scale) / scale;
    const double pane_end = fluid_to_pane({0, measure({width(), height()}).preferred.y}).y;
    if (offset + pane_end < visible.y1)
        offset = visible.y1 - pane_end;
    // Applied last, so the limit at the top wins over the one at the bottom: the 60 above becomes
    // 50.
    pane_offset_ = std::min(offset, visible.y0);
    pane_visible_rect_ = {visible.x0, visible.y0 - pane_offset_, visible.x1, visible.y1 - pane_offset_};
    const rect moved{destination.x0, destination.y0 - pane_offset_, destination.x1,
                     destination.y1 - pane_offset_};
    text_target_.set_visible_rect(pane_visible_rect_, moved);
}

void fluid_scroll_handler::scroll_to(vec2 offset, bool animate, bool clamp) {
    if (!outer_scroller_)
        return;
    if (offset.x == 0 && offset.y == 0) {
        // The origin goes to the shared origin unmapped, and is animated whatever animate says.
        outer_scroller_->scroll_to({0, 0}, true, clamp);
        return;
    }
    const double top = pane_visible_rect_.y0;
    const double viewport = pane_visible_rect_.y1 - pane_visible_rect_.y0;
    // The text already sits at pane_offset_, so adding it gives the place where a nearby line
    // shows now.
    if (std::abs(offset.y - top) < viewport + boundary_slack)
        outer_scroller_->scroll_to({offset.x, offset.y + pane_offset_}, animate, clamp);
    else
        outer_scroller_->scroll_to(pane_to_fluid(offset), animate, clamp);
}

void fluid_scroll_handler::scroll_by(vec2 delta, bool animate, bool clamp) {
    if (outer_scroller_)
        outer_scroller_->scroll_by(delta, animate, clamp);
}

void fluid_scroll_handler::scroll_rect_into_view(rect r, int32_t mode, bool animate, bool clamp) {
    if (!outer_scroller_)
        return;
    // The corner is mapped but the size is kept, so a rectangle is not stretched in a chunk that
    // is longer on another side.
    const vec2 corner = pane_to_fluid({r.x0, r.y0});
    outer_scroller_->scroll_rect_into_view(
        {corner.x, corner.y, corner.x + (r.x1 - r.x0), corner.y + (r.y1 - r.y0)}, mode, animate, clamp);
}

void fluid_scroll_handler::scroll_point_into_view(vec2 p, int32_t mode, bool animate, bool clamp) {
    if (outer_scroller_)
        outer_scroller_->scroll_point_into_view(pane_to_fluid(p), mode, animate, clamp);
}

void fluid_scroll_handler::refresh_bar_style() {
    if (outer_scroller_)
        outer_scroller_->refresh_bar_style();
}

void fluid_scroll_handler::animate_target_size(const target_size_keyframe* keyframes, size_t count) {
    if (outer_scroller_)
        outer_scroller_->animate_target_size(keyframes, count);
}

void fluid_scroll_handler::cancel_target_size_animation() {
    if (outer_scroller_)
        outer_scroller_->cancel_target_size_animation();
}

void fluid_scroll_handler::set_scroll_marks(std::vector<scroll_mark> marks) {
    if (!outer_scroller_)
        return;
    // Both ends are mapped separately, so a mark stretches with its chunk: 20 to 40 in the pane of
    // 4 lines against 10 becomes 50 to 100.
    for (scroll_mark& m : marks) {
        m.start = pane_to_fluid({0, m.start}).y;
        m.end = pane_to_fluid({0, m.end}).y;
    }
    outer_scroller_->set_scroll_marks(std::move(marks));
}
