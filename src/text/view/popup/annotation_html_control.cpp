// Annotation notes: their colour, hover flag, measuring and the click that opens their row's popup.
#include "text/view/popup/annotation_html_control.h"

#include "platform/color_text.h"
#include "platform/window/pixel_snap.h"
#include "render/px_render_context.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/html/color/css_color.h"

#include <algorithm>
#include <limits>

void annotation_html_control::set_color(substring text) {
    rgba8 packed{0};
    if (!text.empty() && text[0] == '#') {
        if (!parse_color(text, packed))
            return;
    } else {
        color parsed;
        if (!parse_color_text(text, parsed))
            return;
        packed = parsed.to_rgba8();
    }
    if (packed.value == color_)
        return;
    color_ = packed.value;
    invalidate();
}

bool annotation_html_control::handle_event(const px_event_t& event) {
    if (event.kind == px_event_mouse_button && !expanded) {
        for (control* c = parent(); c; c = c->parent())
            if (auto* text = dynamic_cast<skyline_text_control*>(c)) {
                if (event.button.click_count > 0)
                    text->add_annotation_popup(this);
                return true;
            }
    }
    return html_control::handle_event(event);
}

bool annotation_html_control::mouse_enter() {
    hover = true;
    return html_control::mouse_enter();
}

bool annotation_html_control::mouse_exit() {
    hover = false;
    return html_control::mouse_exit();
}

double annotation_html_control::text_left() const {
    return ui_scaled(4) + left_offset + (expanded ? 0 : left_padding);
}

measure_result annotation_html_control::measure(vec2 available) {
    const double left = text_left();
    measure_result m = expanded
                           ? html_control::measure({std::max(0.0, available.x - left), available.y})
                           : html_control::measure({std::numeric_limits<double>::infinity(), available.y});
    for (vec2* size : {&m.minimum, &m.maximum, &m.preferred}) {
        size->x += left;
        if (size->y <= 0)
            size->y = line_height;
    }
    return m;
}

void annotation_html_control::draw(px_render_context& context, rect clip) {
    const double left = text_left();
    context.save(false);
    context.translate(left, 0);
    html_control::draw(context, {clip.x0 - left, clip.y0, clip.x1 - left, clip.y1});
    context.restore();
    if (color_ == 0)
        return;
    rect bar{0, 0, ui_scaled(4), expanded ? height() : std::min(height(), line_height)};
    rect_style style;
    style.color = rgba8{color_ | 0xFF000000u};
    context.draw_rect(&bar, style);
}
