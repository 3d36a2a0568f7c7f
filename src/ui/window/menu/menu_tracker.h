// Tracks one menu: its popup and the submenus opened from it, each a window of its own, with the
// pointer and keyboard grabbed, inside a nested loop until an entry is chosen or the menu is
// dismissed.
#pragma once

#include "core/memory/ref_counted.h"
#include "platform/geometry.h"
#include "platform/menu/menu_entries.h"

#include <cstdint>
#include <functional>
#include <vector>

class menu_popup_control;
struct px_event_t;
struct px_window_t;

// Ties a menu to the heading of its owner's menu bar that opened it.
// Functions, not a listener: two independent questions the menu bar answers with lambdas.
struct menu_bar_link {
    int heading = -1;
    // The heading with a menu step (±1) headings on, wrapping; -1 when none.
    std::function<int(int heading, int step)> neighbour;
    // The heading with a menu under a point in the owner's client DIP; -1 when none.
    std::function<int(vec2 point)> heading_at;
};

// Main thread only; one at a time.
class menu_tracker {
public:
    menu_tracker(px_window_t* owner, bool dark);
    // With a bar heading, Left and Right on the top menu move to the neighbouring heading and the
    // pointer over another heading moves there: the menu then ends without a choice and
    // switch_to() names that heading.
    void link_to_bar(menu_bar_link link) { bar_ = std::move(link); }
    int switch_to() const { return switch_to_; }
    bool switched_by_key() const { return switched_by_key_; }
    ~menu_tracker();
    menu_tracker(const menu_tracker&) = delete;
    menu_tracker& operator=(const menu_tracker&) = delete;

    // Shows the menu with its top-left at position (owner DIP) and answers the chosen id, 0 for
    // none. With select_first the first entry starts selected, as when a key opened the menu.
    uint32_t run(vec2 position, native_menu& menu, bool select_first);

private:
    struct level {
        native_menu* menu = nullptr;
        px_window_t* native = nullptr;
        SP<menu_popup_control> view;
        // Where it was put, in screen DIP.
        rect screen;
        // The item of the level below that opened it.
        int opened_from = -1;
    };

    bool open_level(native_menu& menu, vec2 origin, double avoid_left, int opened_from);
    // Closes the levels from depth up; their windows go once the current event is over.
    void close_from(size_t depth);
    void destroy_closed();

    bool on_event(px_window_t* native, px_event_t& event);
    void on_key(int32_t key_code, uint32_t modifiers);
    void on_pointer(vec2 screen, bool press, bool release);

    void move_selection(int step);
    // A leaf is chosen; a submenu opens with its first entry selected when asked.
    void activate(size_t depth, int index, bool select_first);
    void open_submenu(size_t depth, int index, bool select_first);
    void choose(uint32_t id);
    // True when the pointer was over the bar (owner client DIP) and the event is taken.
    bool on_bar(vec2 point, bool press, bool release);
    void switch_heading(int heading, bool by_key);

    px_window_t* owner_;
    bool dark_;
    std::vector<level> levels_;
    std::vector<px_window_t*> closed_;
    uint32_t result_ = 0;
    bool finished_ = false;
    bool grabbed_ = false;
    menu_bar_link bar_;
    int switch_to_ = -1;
    bool switched_by_key_ = false;
};
