// HTML phantoms: their container, measuring with a four-width cache, style refreshes and CSS.
#include "text/view/phantoms/html_phantom.h"

#include "platform/font/font_weight.h"
#include "platform/pixel_snap.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_fonts.h"
#include "ui/resources/settings/settings.h"

#include <cstdio>

// Turns a phantom's HTML into an HTML control inside a margin-keeping container, and measures it
// by laying out a throwaway container of the same kind. Both paths read the shared style_, which
// only refresh fills from style_function, so refresh has to run before that style shows. A changed
// style also empties the size cache. phantom_css builds base CSS text from a view's settings.
void html_phantom_container_control::on_layout() {
    if (control* child = first_child())
        child->set_bounds({margin[0] + 1, margin[1], width() - margin[2], height() - margin[3]});
}

measure_result html_phantom_container_control::measure(vec2 available) {
    control* child = first_child();
    if (!child)
        return {};
    measure_result m = child->measure(available);
    for (vec2* size : {&m.minimum, &m.maximum, &m.preferred}) {
        size->x += margin[0] + margin[2];
        size->y += margin[1] + margin[3];
    }
    return m;
}

SP<control> html_phantom::make_control() {
    SP<html_phantom_container_control> container = make_sp<html_phantom_container_control>();
    const std::array<double, 4> scaled{ui_scaled(margin[0]), ui_scaled(margin[1]), ui_scaled(margin[2]),
                                       ui_scaled(margin[3])};
    if (scaled != container->margin) {
        container->margin = scaled;
        container->mark_layout_dirty();
    }
    SP<html_control> document = make_sp<html_control>();
    document->set_style(style_);
    document->set_html(html, format);
    document->on_link = on_navigate;
    // Phantom documents carry outside text unless their owner says otherwise.
    document->set_document_is_own(document_is_own);
    container->add_child(document.get());
    return container;
}

phantom_size html_phantom::measure(double width) {
    // Widths are compared exactly, so a hit needs the very same width as an earlier call.
    for (const cached_size& entry : cache_)
        if (entry.width == width)
            return entry.size;
    SP<control> measuring = make_control();
    measuring->set_bounds({0, 0, width, 0});
    measuring->update_layout();
    const vec2 preferred = measuring->measure({width, 0}).preferred;
    // The extra unit pays for the one on_layout adds on the left: with margins of 5 and a 100 wide
    // document, preferred.x is 110, the phantom 111, and the child again gets 6 to 106.
    const phantom_size size{preferred.x + 1, preferred.y};
    cache_[size_t(next_slot_)] = {width, size};
    // The slots are reused in a ring, so a fifth width replaces the oldest.
    next_slot_ = (next_slot_ + 1) % 4;
    return size;
}

bool html_phantom::refresh() {
    if (!style_function)
        return false;
    html_control_style_info fresh = style_function();
    if (fresh == style_)
        return false;
    style_ = std::move(fresh);
    cache_ = {};
    next_slot_ = 0;
    return true;
}

std::string phantom_css(const TextBufferView& view) {
    std::string face = "Consolas";
    double size = 10;
    if (const SP<settings>& values = view.attached_settings()) {
        const font_request request = read_font_request(*values);
        face = request.face;
        size = request.size;
    }
    char number[32];
    std::snprintf(number, sizeof number, "%g", size);
    // The scheme's CSS comes last so that its rules win over the base rules of equal specificity.
    return "html { font-family: \"" + split_font_weight(face).family + "\"; font-size: " + number +
           " } body { margin: 0 }" + view.settings_record.globals.phantom_css;
}
