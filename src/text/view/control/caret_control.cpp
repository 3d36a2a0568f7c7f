// Carets and phantom wrappers.
#include "text/view/control/caret_control.h"

#include "text/view/control/skyline_text_control.h"

// The clip is in the child's coordinates, hence the subtraction of its origin. The left edge moves
// with the horizontal scroll: a gutter of 40 scrolled by 30 ends at 70 in the parent, which is 20
// for a child starting at 50.
void clip_to_text_parent(const control& child, px_render_context& context, double left_limit) {
    const control* parent = child.parent();
    if (!parent)
        return;
    const auto* text = dynamic_cast<const skyline_text_control*>(parent);
    const double vx = text ? text->visible_origin_x : 0;
    const rect b = child.bounds();
    context.clip_rect({left_limit + vx - b.x0, -b.y0, parent->width() - b.x0, parent->height() - b.y0});
}

void caret_control::set_alpha(uint8_t alpha) {
    if (alpha == alpha_)
        return;
    alpha_ = alpha;
    invalidate();
}

void caret_control::draw(px_render_context& context, rect) {
    clip_to_text_parent(*this, context, left_limit);
    line_style style;
    // The blink scales the colour's own alpha: a colour at 128 with alpha_ 128 is drawn at 128 *
    // 128 / 255 = 64.
    style.color = rgba8{(colour.value & 0x00FFFFFFu) | ((colour.alpha() * alpha_ / 255) << 24)};
    style.width = float(bar_width);
    style.antialias = false;
    style.kind = line_kind::solid;
    // A stroke is centred on its line, so the line is set half a width inside the edge: a bar of
    // width 2 runs along x = 1 and covers 0 to 2.
    const double w = bar_width;
    vec2 p0, p1;
    switch (shape) {
    case 0:
        p0 = {w / 2, 0};
        p1 = {w / 2, height()};
        break;
    case 1:
        p0 = {1, w / 2};
        p1 = {width() + 1, w / 2};
        break;
    case 3:
        p0 = {1, height() - w / 2};
        p1 = {width() + 1, height() - w / 2};
        break;
    default:
        // The block itself is drawn with the text.
        return;
    }
    context.draw_line(&p0, &p1, style);
}

// Only the clip is set here; the wrapper paints nothing of its own.
void phantom_wrapper_control::draw(px_render_context& context, rect) {
    clip_to_text_parent(*this, context, left_limit);
}

void phantom_wrapper_control::on_layout() {
    control* child = first_child();
    if (!child)
        return;
    const rect whole{0, 0, width(), height()};
    child->set_bounds(whole);
    // No scroll area hosts a text view shown as a phantom: it lays itself out for the whole
    // wrapper, never scrolled.
    if (auto* text = dynamic_cast<skyline_text_control*>(child))
        static_cast<scroll_target&>(*text).set_visible_rect(whole, whole);
}
