/*
 * Lays out a row of headings, paints them and turns a left press on one into a deferred request to
 * open its menu. set_headings measures the captions and fills parallel lists that hit testing,
 * keyboard stepping and drawing index together. The list of left edges has one entry more than the
 * others, so heading i lies between edges i and i + 1. The hot and open headings are plain
 * indices, -1 for none, and changing either repaints the bar.
 */
#include "ui/window/menu/menu_bar_control.h"

#include "platform/menu/px_menu.h"
#include "platform/px_event.h"
#include "platform/px_timeouts.h"
#include "render/px_render_context.h"
#include "ui/window/menu/menu_style.h"

menu_bar_control::menu_bar_control(px_window_t* owner, bool dark) : owner_(owner), dark_(dark) {}

void menu_bar_control::set_dark(bool dark) {
    if (dark == dark_)
        return;
    dark_ = dark;
    invalidate();
}

void menu_bar_control::set_headings(const native_menu& menu) {
    texts_.clear();
    lefts_.clear();
    menus_.clear();
    double x = 0;
    for (const native_menu_item& item : menu.items) {
        // A popup item without a submenu counts as having no menu, so neighbour() passes over it.
        menus_.push_back(item.kind == native_item_kind::popup && item.submenu);
        texts_.push_back(parse_menu_text(item.text));
        lefts_.push_back(x);
        const menu_text& text = texts_.back();
        // With padding 8, captions 30 and 40 wide give the edges 0, 46 and 102.
        x += menu_text_width(text.caption.data(), text.caption.size()) + 2 * menu_heading_padding;
    }
    lefts_.push_back(x);
    // Old indices may point past the new headings.
    hot_ = open_ = -1;
    invalidate();
}

double menu_bar_control::heading_left(int index) const {
    if (index < 0 || lefts_.empty())
        return 0;
    return lefts_[std::min(size_t(index), lefts_.size() - 1)];
}

int menu_bar_control::heading_at(double x) const {
    // Written as i + 1 so that an empty list, before any headings are set, does not wrap below
    // zero. An edge shared by two headings belongs to the right one.
    for (size_t i = 0; i + 1 < lefts_.size(); ++i) {
        if (x >= lefts_[i] && x < lefts_[i + 1])
            return int(i);
    }
    return -1;
}

int menu_bar_control::neighbour(int index, int step) const {
    const int count = int(menus_.size());
    for (int i = 0; i < count; ++i) {
        // Adding count keeps the remainder from being negative: with 3 headings, index 0 and step
        // -1 give 2. The starting heading is tried last, so a lone heading with a menu returns
        // itself.
        index = ((index + step) % count + count) % count;
        if (menus_[size_t(index)])
            return index;
    }
    return -1;
}

void menu_bar_control::set_open(int index) {
    if (index == open_)
        return;
    open_ = index;
    invalidate();
}

void menu_bar_control::set_hot(int index) {
    if (index == hot_)
        return;
    hot_ = index;
    invalidate();
}

bool menu_bar_control::pointer_event(const px_event_t& event) {
    switch (event.kind) {
    case px_event_mouse_move:
        set_hot(heading_at(event.move.position.x));
        return true;
    case px_event_mouse_leave:
        set_hot(-1);
        return true;
    case px_event_mouse_button: {
        // Releases and other buttons are consumed without effect.
        if (event.button.button != px_button_left || event.button.click_count == 0)
            return true;
        const int heading = heading_at(event.button.position.x);
        if (heading < 0)
            return true;
        // After this message: the menu runs a loop of its own. The call checks that the window
        // is still there.
        px_window_t* owner = owner_;
        // The closure copies the owner and the index rather than this, so it does not depend on
        // the control still existing when it runs.
        px_post_deferred([owner, heading] { px_open_menu_bar_heading(owner, heading); });
        return true;
    }
    default:
        return false;
    }
}

void menu_bar_control::draw(px_render_context& context, rect) {
    const menu_palette& colors = menu_colors(dark_);
    rect whole = local_rect();
    rect_style style;
    style.color = colors.bar_background;
    context.draw_rect(&whole, style);
    for (size_t i = 0; i < texts_.size(); ++i) {
        rect band{lefts_[i], 0, lefts_[i + 1], height()};
        if (int(i) == open_ || int(i) == hot_) {
            // The open colour wins when a heading is both open and under the pointer.
            style.color = int(i) == open_ ? colors.bar_open : colors.bar_hot;
            context.draw_rect(&band, style);
        }
        draw_menu_caption(context, texts_[i], lefts_[i] + menu_heading_padding, 0, colors.text);
    }
}
