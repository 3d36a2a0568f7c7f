/*
 * Measures a menu once at construction and then answers hit tests and paints from the stored
 * positions. The constructor records the top of each item plus one closing edge, and item_at,
 * item_rect and draw all read those bands, so what is painted and what is hit agree. The item
 * texts and positions are not refreshed, while kinds and states are read from the menu itself, so
 * items must not be added or removed while the control is in use.
 */
#include "ui/window/menu/menu_popup_control.h"

#include "render/px_render_context.h"
#include "ui/window/menu/menu_style.h"

#include <algorithm>
#include <cmath>

namespace {

void fill(px_render_context& context, rect r, rgba8 color) {
    rect_style style;
    style.color = color;
    context.draw_rect(&r, style);
}

} // namespace

menu_popup_control::menu_popup_control(const native_menu& menu, bool dark) : menu_(menu), dark_(dark) {
    const double line = menu_line_height();
    double top = menu_popup_border + menu_popup_padding;
    double captions = 0, shortcuts = 0;
    for (const native_menu_item& item : menu.items) {
        // Separators get a top and a text too, which keeps both lists aligned with the menu's
        // items.
        tops_.push_back(top);
        texts_.push_back(parse_menu_text(item.text));
        const menu_text& text = texts_.back();
        if (item.kind == native_item_kind::separator) {
            top += menu_separator_height;
            // A separator adds height but does not widen the popup.
            continue;
        }
        top += line;
        // The default entry is drawn bold, so it is measured bold as well.
        captions =
            std::max(captions, menu_text_width(text.caption.data(), text.caption.size(), item.is_default));
        shortcuts = std::max(shortcuts, menu_text_width(text.shortcut.data(), text.shortcut.size()));
    }
    tops_.push_back(top);
    // Captions up to 100 and shortcuts up to 40 wide need 24 + 100 + 28 + 40 + 22 = 214. Without
    // shortcuts their gap goes too, leaving 146.
    const double inner = menu_check_gutter + captions + (shortcuts > 0 ? menu_shortcut_gap + shortcuts : 0) +
                         menu_arrow_gutter;
    // The inside is at least 120 wide, and rounding up keeps the window size whole without cutting
    // off text.
    size_ = {std::ceil(std::max(inner, 120.0) + 2 * menu_popup_border),
             std::ceil(top + menu_popup_padding + menu_popup_border)};
}

int menu_popup_control::item_at(vec2 point) const {
    if (point.x < menu_popup_border || point.x >= width() - menu_popup_border)
        return -1;
    // The padding above the first item and below the last lies in no band, so it falls through to
    // -1.
    for (size_t i = 0; i < menu_.items.size(); ++i) {
        if (point.y >= tops_[i] && point.y < tops_[i + 1])
            return menu_.items[i].kind == native_item_kind::separator ? -1 : int(i);
    }
    return -1;
}

rect menu_popup_control::item_rect(int index) const {
    // The index is not checked; it must be that of an existing item.
    return {menu_popup_border, tops_[size_t(index)], width() - menu_popup_border, tops_[size_t(index) + 1]};
}

void menu_popup_control::set_selected(int index) {
    if (index == selected_)
        return;
    selected_ = index;
    invalidate();
}

void menu_popup_control::draw(px_render_context& context, rect) {
    const menu_palette& colors = menu_colors(dark_);
    const rect whole = local_rect();
    // The whole area takes the border colour first; the background painted inside it leaves the
    // border showing as a frame.
    fill(context, whole, colors.border);
    fill(context,
         {whole.x0 + menu_popup_border, whole.y0 + menu_popup_border, whole.x1 - menu_popup_border,
          whole.y1 - menu_popup_border},
         colors.popup_background);
    for (size_t i = 0; i < menu_.items.size(); ++i) {
        const native_menu_item& item = menu_.items[i];
        const rect band = item_rect(int(i));
        if (item.kind == native_item_kind::separator) {
            // Rounded down so the line starts on a whole coordinate: a separator band from 4 to 11
            // has its middle at 7.5 and is drawn from 7 to 8.
            const double y = std::floor((band.y0 + band.y1) / 2);
            fill(context, {band.x0 + 4, y, band.x1 - 4, y + 1}, colors.separator);
            continue;
        }
        const bool selected = int(i) == selected_;
        if (selected)
            fill(context, band, colors.highlight);
        // Disabled is tested first, so a selected disabled entry has the highlight band but keeps
        // its greyed text. The check mark, shortcut and arrow use the same ink.
        const rgba8 ink = !item.enabled ? colors.disabled_text
                          : selected    ? colors.highlight_text
                                        : colors.text;
        const menu_text& text = texts_[i];
        if (item.checked) {
            // A square mark centred in the gutter.
            const double cx = band.x0 + menu_check_gutter / 2, cy = (band.y0 + band.y1) / 2;
            fill(context, {cx - 3, cy - 3, cx + 3, cy + 3}, ink);
        }
        draw_menu_caption(context, text, band.x0 + menu_check_gutter, band.y0, ink, item.is_default);
        if (!text.shortcut.empty()) {
            // Shortcuts are aligned by their right ends, so the start depends on each one's own
            // width.
            const double w = menu_text_width(text.shortcut.data(), text.shortcut.size());
            draw_menu_plain(context, text.shortcut.data(), text.shortcut.size(),
                            band.x1 - menu_arrow_gutter - w, band.y0, ink);
        }
        if (item.kind == native_item_kind::popup) {
            // A small triangle pointing right.
            const double cx = band.x1 - menu_arrow_gutter / 2, cy = (band.y0 + band.y1) / 2;
            const vec2 points[] = {{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}};
            context.draw_polygon(points, 3, ink, ink, 1, 0, corner_kind::sharp);
        }
    }
}
