// The control a menu bar draws: its headings left to right, the one under the pointer and the open
// one highlighted. A press on a heading opens its menu.
#pragma once

#include "platform/menu/native_menu.h"
#include "ui/controls/tree/control.h"
#include "ui/window/menu/menu_text.h"

#include <vector>

struct px_event_t;
struct px_window_t;

class menu_bar_control final : public control {
public:
    // owner: the window whose bar this is.
    menu_bar_control(px_window_t* owner, bool dark);

    // Takes the headings' texts; the menu is not kept.
    void set_headings(const native_menu& menu);
    // Where heading index starts (DIP); the end of the last heading past the list.
    double heading_left(int index) const;
    // The heading under x; -1 when none.
    int heading_at(double x) const;
    // The next heading with a menu step (±1) headings on from index, wrapping; -1 when none.
    int neighbour(int index, int step) const;
    bool has_menu(int index) const {
        return index >= 0 && size_t(index) < menus_.size() && menus_[size_t(index)];
    }
    void set_open(int index);
    void set_dark(bool dark);
    int open() const { return open_; }
    int hot() const { return hot_; }

    // Pointer events of the bar's window.
    bool pointer_event(const px_event_t& event);

    void draw(px_render_context& context, rect clip) override;

private:
    void set_hot(int index);

    px_window_t* owner_;
    bool dark_;
    std::vector<menu_text> texts_;
    std::vector<double> lefts_;
    // Whether each heading opens a menu.
    std::vector<bool> menus_;
    int hot_ = -1;
    int open_ = -1;
};
