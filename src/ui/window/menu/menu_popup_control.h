// The control a menu popup draws: its items top to bottom, with check marks, captions, shortcuts,
// submenu arrows, separators, greyed entries and the selected entry highlighted.
#pragma once

#include "platform/menu/native_menu.h"
#include "ui/controls/tree/control.h"
#include "ui/window/menu/menu_text.h"

#include <vector>

class menu_popup_control final : public control {
public:
    // The menu must outlive the control.
    menu_popup_control(const native_menu& menu, bool dark);

    // The size the popup needs, in DIP.
    vec2 preferred_size() const { return size_; }
    // The item under a point (control DIP); -1 over a separator, the border or outside.
    int item_at(vec2 point) const;
    // An item's band, in control DIP.
    rect item_rect(int index) const;
    const menu_text& text(int index) const { return texts_[size_t(index)]; }

    int selected() const { return selected_; }
    void set_selected(int index);

    void draw(px_render_context& context, rect clip) override;

private:
    const native_menu& menu_;
    bool dark_;
    std::vector<menu_text> texts_;
    // The top of each item and the bottom of the last.
    std::vector<double> tops_;
    vec2 size_;
    int selected_ = -1;
};
