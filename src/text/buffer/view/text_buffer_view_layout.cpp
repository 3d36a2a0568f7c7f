// The view's layout questions, forwarded to its token layout, and the sharing of layouts between
// views that would lay the text out alike.
#include "platform/pixel_snap.h"
#include "render/text/cached_char_advance.h"
#include "render/text/unicode_font.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/text_buffer_view.h"

#include <algorithm>
#include <cmath>

namespace {

// Answers where text lies on screen by passing points and positions to the token layout in
// renderer_, and gives zeros or empty values while there is none. make_renderer takes over the
// layout of another view of the same buffer when everything it depends on agrees, and otherwise
// asks the factory for one. Changes to the settings or the width therefore replace the pointer
// rather than alter a layout that others may hold. The remaining methods derive scroll limits,
// visible ranges and gutter widths from the layout and the view's settings.
float m_advance(const view_settings& s) {
    return s.layout.base_font ? cached_char_advance(*s.layout.base_font, 'M') : 0.0f;
}

// Halves go up on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2.
vec2 rounded(vec2 p) {
    return {std::floor(p.x + 0.5), std::floor(p.y + 0.5)};
}

} // namespace

float TextBufferView::mark_width() const {
    if (settings_record.mini_diff == 1)
        return 0;
    return float(std::max(settings_record.globals.line_diff_width, 4));
}

void TextBufferView::make_renderer() {
    for (TextBufferView* other : buffer_->views()) {
        if (other == this || !other->renderer_)
            continue;
        // Folds are compared by object, not by content: views that share a selection pass, while
        // equal folds held in two separate objects do not. A new input to make_layout needs a test
        // here too, or views would share a layout that is wrong for one of them.
        if (other->view_width_ == view_width_ &&
            layout_settings_equal(other->settings_record.layout, settings_record.layout) &&
            other->selection_->folds() == selection_->folds() && other->mark_width() == mark_width()) {
            renderer_ = other->renderer_;
            return;
        }
    }
    if (!services_.layouts)
        return;
    renderer_ = services_.layouts->make_layout(
        {&buffer_->storage(), layout_width(), settings_record.layout, selection_->folds(), mark_width()});
}

// Releasing drops this view's hold alone; views sharing the old layout keep it.
void TextBufferView::update_renderer() {
    release_renderer();
    make_renderer();
}

// With a wrap width of 600 and a view of 800, style 2 gives 800 and the others 600; with a view of
// 500, style 1 gives 500 and the others 600. The advance of a newline is then taken off, which
// leaves room for it at the end of a line.
float TextBufferView::wrap_width_for(float width) {
    const layout_settings& l = settings_record.layout;
    float w = width;
    if (l.wrap_width > 0) {
        if (l.wrap_width_style == 2)
            w = std::max(width, l.wrap_width);
        else if (l.wrap_width_style == 1)
            w = std::min(width, l.wrap_width);
        else
            w = l.wrap_width;
    }
    if (l.base_font)
        w -= cached_char_advance(*l.base_font, '\n');
    return w;
}

void TextBufferView::set_view_width(float width) {
    if (width == view_width_)
        return;
    view_width_ = width;
    const layout_settings& l = settings_record.layout;
    // Without wrapping, or with a fixed wrap width, the line breaks do not depend on the view's
    // width, so the layout is kept.
    if (l.word_wrap && (l.wrap_width == 0 || l.wrap_width_style != 0))
        update_renderer();
}

vec2 TextBufferView::layout_extent() {
    return renderer_ ? renderer_->extent() : vec2{};
}

vec2 TextBufferView::layout_extent_for_width(float width) {
    if (settings_record.layout.wrap_width != 0 || std::fabs(double(width) - double(view_width_)) < 1e-10)
        return layout_extent();
    if (!services_.layouts)
        return layout_extent();
    // A trial layout, dropped on return; renderer_ and view_width_ stay as they were.
    SP<token_layout> temporary =
        services_.layouts->make_layout({&buffer_->storage(), wrap_width_for(width), settings_record.layout,
                                        selection_->folds(), mark_width()});
    return temporary ? temporary->extent() : vec2{};
}

vec2 TextBufferView::scroll_limit() {
    const vec2 extent = layout_extent();
    // Two widths of "M" are added so that the longest line can be scrolled clear of the right
    // edge.
    const double x = std::max(0.0, extent.x - viewport_size.x + 2 * double(m_advance(settings_record)));
    const double p = settings_record.scroll_past_end;
    // For an extent of 1000, a line height of 20 and a viewport of 400, p = 1 gives 980, which
    // puts the last line at the top; p = 0.5 gives 780 and p = 0 gives 600.
    double y =
        p > 0 ? extent.y - double(line_height()) - (1 - p) * viewport_size.y : extent.y - viewport_size.y;
    return {x, std::max(0.0, y)};
}

// How far the text itself exceeds the viewport, leaving scroll_past_end out: 600 in the example of
// scroll_limit, whatever p is.
vec2 TextBufferView::text_overflow() {
    const vec2 extent = layout_extent();
    return {std::max(0.0, extent.x - viewport_size.x + 2 * double(m_advance(settings_record))),
            std::max(0.0, extent.y - viewport_size.y)};
}

int64_t TextBufferView::layout_to_text(vec2 point) {
    return renderer_ ? renderer_->point_to_position(point, hit_mode::plain) : 0;
}

int64_t TextBufferView::layout_to_text_upward(vec2 point) {
    return renderer_ ? renderer_->point_to_position(point, hit_mode::upward) : 0;
}

int64_t TextBufferView::layout_to_text_downward(vec2 point) {
    return renderer_ ? renderer_->point_to_position(point, hit_mode::downward) : 0;
}

vec2 TextBufferView::text_to_layout(int64_t pos) {
    return renderer_ ? rounded(renderer_->position_to_point(pos)) : vec2{};
}

vec2 TextBufferView::text_to_layout_at_x(int64_t pos, double xpos) {
    return renderer_ ? rounded(renderer_->position_to_point_at_x(pos, xpos)) : vec2{};
}

bool TextBufferView::point_in_selection(vec2 point) {
    const region_set& regions = selection_->regions();
    // A lone caret selects nothing, so the layout need not be asked.
    if (regions.size() == 1 && region_empty(regions[0]))
        return false;
    const int64_t pos = layout_to_text(point);
    return region_set_find_containing(regions, make_region(pos, pos));
}

rect TextBufferView::visible_rect() const {
    // Uses the position shown rather than the target, so that during an animated scroll the result
    // matches what is on screen. At zoom 1.5, a top of 100 and a height of 400 give 150 to 750.
    const vec2 p = displayed_position;
    return {p.x * zoom, p.y * zoom, (p.x + viewport_size.x) * zoom, (p.y + viewport_size.y) * zoom};
}

text_region TextBufferView::visible_region() {
    const rect r = visible_rect();
    return make_region(layout_to_text({r.x0, r.y0}), layout_to_text({r.x1, r.y1}));
}

text_region TextBufferView::visible_text_region() {
    return renderer_ ? renderer_->visible_range(visible_rect()) : make_region(0, 0);
}

float TextBufferView::line_numbers_width(bool line_numbers) {
    return renderer_ ? renderer_->line_numbers_width(line_numbers) : 0.0f;
}

float TextBufferView::gutter_width() {
    const view_settings& s = settings_record;
    if (!s.gutter)
        return s.margin;
    return line_numbers_width(s.line_numbers) + s.margin + mark_width() +
           float(ui_scaled(s.fold_buttons ? 13 : 1));
}

rect centred_text_rect(TextBufferView& view, float x, rect area) {
    area.x0 += x;
    const view_settings& s = view.settings_record;
    if (!s.draw_centered)
        return area;
    double text_width = view.layout_extent().x;
    // With a fixed wrap width, this centres the text by that width, less the newline's advance,
    // rather than by its longest line.
    if (s.layout.word_wrap)
        text_width = view.wrap_width_for(float(text_width));
    // Text too wide for the room keeps the shifted left edge. With x = 50, an area from 0 to 1050
    // and text 600 wide, 400 is left over and the new edge is 50 + 200 = 250.
    if (text_width < area.x1 - x)
        area.x0 = x + std::floor((area.x1 - x - text_width) / 2);
    return area;
}
