/*
 * Runs a menu as a stack of popup windows inside a nested event loop and returns the id of the
 * chosen entry, or 0 when it is dismissed. run() opens the first level; window events then arrive
 * in on_event, which passes keys to the deepest level and pointer events, in screen coordinates,
 * to whichever level lies under them. Handlers end the menu only by calling choose(), which the
 * loop condition notices. Closing a level hides its window and queues it, and the queue is emptied
 * between events.
 */
#include "ui/window/menu/menu_tracker.h"

#include "platform/monitor_info.h"
#include "platform/px_event.h"
#include "platform/px_input.h"
#include "platform/px_placement.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "platform/registry/window_registry.h"
#include "ui/window/impl/window_impl.h"
#include "ui/window/menu/menu_popup_control.h"
#include "ui/window/menu/menu_style.h"
#include "ui/window/menu/menu_window.h"

#include <algorithm>
#include <functional>

namespace {

bool contains(const rect& r, vec2 p) {
    return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1;
}

bool selectable(const native_menu& menu, int index) {
    return index >= 0 && size_t(index) < menu.items.size() &&
           menu.items[size_t(index)].kind != native_item_kind::separator;
}

// The first selectable entry from index on in direction step (±1), wrapping; -1 when none.
int next_selectable(const native_menu& menu, int index, int step) {
    const int count = int(menu.items.size());
    for (int i = 0; i < count; ++i) {
        // The search starts one step past index, so -1 with step 1 tries the first entry first,
        // and 0 with step -1 the last. Index itself is tried last. An empty menu never reaches the
        // division.
        index = (index + step + count) % count;
        if (selectable(menu, index))
            return index;
    }
    return -1;
}

} // namespace

menu_tracker::menu_tracker(px_window_t* owner, bool dark) : owner_(owner), dark_(dark) {}

menu_tracker::~menu_tracker() {
    // This only hides and queues the windows; the next call destroys them.
    close_from(0);
    destroy_closed();
}

bool menu_tracker::open_level(native_menu& menu, vec2 origin, double avoid_left, int opened_from) {
    SP<menu_popup_control> view(new menu_popup_control(menu, dark_));
    const vec2 size = view->preferred_size();
    vec2 at = origin;
    // On the monitor: past its right edge the menu opens leftwards (a submenu on the other side of
    // its parent), past its bottom edge upwards.
    const std::vector<px_monitor_info> monitors = px_get_monitors();
    if (const std::optional<px_monitor_info> monitor = px_monitor_at(origin, monitors)) {
        const rect& m = monitor->rect;
        // A parent from 1700 to 1900 on a monitor ending at 1920 asks for its submenu at 1898. At
        // 150 wide that would reach 2048, so it goes to 1702 - 150 = 1552 instead. A first level
        // has no parent and is pushed against the monitor's right edge.
        if (at.x + size.x > m.x1)
            at.x = std::max(m.x0, (levels_.empty() ? m.x1 : avoid_left) - size.x);
        // The first level ends at the requested point, while a submenu moves up just far enough to
        // fit. Neither goes above the monitor's top.
        if (at.y + size.y > m.y1)
            at.y = std::max(m.y0, levels_.empty() ? origin.y - size.y : m.y1 - size.y);
    }
    // The handler holds this, so the tracker must outlive its popup windows.
    window_impl* w = make_menu_window(
        owner_, size.x, size.y, px_window_popup | px_window_menu | px_window_own_wheel, view.get(),
        [this](px_window_t* native, px_event_t& event) { return on_event(native, event); });
    if (!w)
        return false;
    px_window_t* native = w->native_window();
    px_set_window_position(native, at, false);
    px_show_window_no_activate(native);
    // The screen rectangle is stored because hit testing compares all levels in screen
    // coordinates.
    levels_.push_back({&menu, native, view, rect{at.x, at.y, at.x + size.x, at.y + size.y}, opened_from});
    return true;
}

void menu_tracker::close_from(size_t depth) {
    while (levels_.size() > depth) {
        px_window_t* native = levels_.back().native;
        // Gone already when its owner went.
        if (px_window_alive(native)) {
            px_hide_window(native);
            // Closing can happen while this very window is handling an event, so it is only queued
            // here.
            closed_.push_back(native);
        }
        levels_.pop_back();
    }
}

void menu_tracker::destroy_closed() {
    // The queue is moved out first, so a window queued while these are destroyed does not disturb
    // the loop.
    const std::vector<px_window_t*> closed = std::move(closed_);
    closed_.clear();
    for (px_window_t* native : closed)
        px_destroy_window(native);
}

uint32_t menu_tracker::run(vec2 position, native_menu& menu, bool select_first) {
    // The position is relative to the owner's client area, while levels are placed on the screen.
    const vec2 client = px_client_to_screen(owner_);
    const vec2 origin{client.x + position.x, client.y + position.y};
    if (!open_level(menu, origin, origin.x, -1))
        return 0;
    if (select_first)
        levels_.back().view->set_selected(next_selectable(menu, -1, 1));
    px_window_t* first = levels_.front().native;
    px_run_nested_loop(std::function<bool()>([this, first] {
        // Windows are destroyed here, never inside their own events.
        destroy_closed();
        // A grab that fails is tried again each time the condition runs, until it succeeds.
        if (!grabbed_ && px_window_alive(first))
            grabbed_ = px_grab_input(first);
        // The menu also ends when its owner or its first window has gone, since neither could
        // deliver a choice any more.
        return finished_ || !px_window_alive(owner_) || !px_window_alive(first);
    }));
    if (grabbed_)
        px_release_input_grab();
    close_from(0);
    destroy_closed();
    return result_;
}

bool menu_tracker::on_event(px_window_t* native, px_event_t& event) {
    const auto found =
        std::find_if(levels_.begin(), levels_.end(), [native](const level& l) { return l.native == native; });
    // Events for a level already closed, or arriving after a choice, are swallowed so they cannot
    // change the result.
    if (found == levels_.end() || finished_)
        return true;
    // Positions arrive relative to the window that got the event, yet the pointer may be over
    // another level, so they are turned into screen points.
    const vec2 origin{found->screen.x0, found->screen.y0};
    switch (event.kind) {
    case px_event_key:
        if (event.key.down)
            on_key(event.key.key_code, event.key.modifiers);
        return true;
    case px_event_char:
        return true;
    case px_event_mouse_move:
        on_pointer({origin.x + event.move.position.x, origin.y + event.move.position.y}, false, false);
        return true;
    case px_event_mouse_button: {
        const bool press = event.button.click_count > 0;
        on_pointer({origin.x + event.button.position.x, origin.y + event.button.position.y}, press, !press);
        return true;
    }
    default:
        return false;
    }
}

void menu_tracker::on_key(int32_t key_code, uint32_t modifiers) {
    if (levels_.empty())
        return;
    const size_t depth = levels_.size() - 1;
    level& top = levels_.back();
    const int selected = top.view->selected();
    switch (key_code) {
    case px_key_up:
        move_selection(-1);
        return;
    case px_key_down:
        move_selection(1);
        return;
    case px_key_home:
        top.view->set_selected(next_selectable(*top.menu, -1, 1));
        return;
    case px_key_end:
        // Stepping back from 0 wraps to the last entry.
        top.view->set_selected(next_selectable(*top.menu, 0, -1));
        return;
    case px_key_right:
        // Right opens the submenu of a selected popup entry; on anything else it moves along the
        // bar, if the menu belongs to one.
        if (selectable(*top.menu, selected) &&
            top.menu->items[size_t(selected)].kind == native_item_kind::popup)
            open_submenu(depth, selected, true);
        else if (bar_.neighbour)
            switch_heading(bar_.neighbour(bar_.heading, 1), true);
        return;
    case px_key_left:
        // This removes the level that top refers to, so top must not be used afterwards.
        if (depth > 0)
            close_from(depth);
        else if (bar_.neighbour)
            switch_heading(bar_.neighbour(bar_.heading, -1), true);
        return;
    case px_key_escape:
        if (depth > 0)
            close_from(depth);
        else
            choose(0);
        return;
    case px_key_enter:
    case px_key_keypad_enter:
    case px_key_space:
        if (selectable(*top.menu, selected))
            activate(depth, selected, true);
        return;
    default:
        break;
    }
    // Letters held with these modifiers do not pick entries; other modifiers make no difference.
    if (modifiers & (px_mod_ctrl | px_mod_super))
        return;
    // The letters parsed from the captions are lower-case ASCII or digits, so only such keys can
    // match, and the cast to char below loses nothing.
    if (!((key_code >= 'a' && key_code <= 'z') || (key_code >= '0' && key_code <= '9')))
        return;
    // One entry with the letter is run; several take turns being selected.
    std::vector<int> matches;
    for (size_t i = 0; i < top.menu->items.size(); ++i) {
        if (selectable(*top.menu, int(i)) && top.view->text(int(i)).letter == char(key_code))
            matches.push_back(int(i));
    }
    if (matches.size() == 1) {
        top.view->set_selected(matches[0]);
        activate(depth, matches[0], true);
    } else if (!matches.empty()) {
        // The matches are in ascending order. With 1, 4 and 6, a selection of 4 moves to 6, 6
        // wraps to 1, and no selection (-1) starts at 1.
        const auto after = std::upper_bound(matches.begin(), matches.end(), selected);
        top.view->set_selected(after == matches.end() ? matches[0] : *after);
    }
}

void menu_tracker::on_pointer(vec2 screen, bool press, bool release) {
    // The deepest level is tried first because a submenu overlaps the edge of its parent.
    for (size_t depth = levels_.size(); depth-- > 0;) {
        level& l = levels_[depth];
        if (!contains(l.screen, screen))
            continue;
        const int index = l.view->item_at({screen.x - l.screen.x0, screen.y - l.screen.y0});
        // A press inside a menu does nothing by itself; the release chooses. Over a separator or
        // border the selection stays as it was.
        if (press || index < 0)
            return;
        const native_menu_item& item = l.menu->items[size_t(index)];
        if (release) {
            // Releasing over a disabled or popup entry leaves the menu open.
            if (item.kind == native_item_kind::string && item.enabled)
                choose(item.id);
            return;
        }
        l.view->set_selected(index);
        if (item.kind == native_item_kind::popup)
            open_submenu(depth, index, false);
        else
            close_from(depth + 1);
        return;
    }
    const vec2 client = px_client_to_screen(owner_);
    // A release outside every level and heading is ignored, so letting go of the button that
    // opened the menu does not dismiss it.
    if (on_bar({screen.x - client.x, screen.y - client.y}, press, release))
        return;
    // A press anywhere else dismisses the menu.
    if (press)
        choose(0);
}

bool menu_tracker::on_bar(vec2 point, bool press, bool release) {
    // Without a heading_at callback the menu does not belong to a bar, and the point counts as
    // outside.
    const int heading = bar_.heading_at ? bar_.heading_at(point) : -1;
    if (heading < 0)
        return false;
    // Its own heading: a press closes the menu, as a second click on a button would.
    if (heading == bar_.heading) {
        if (press)
            choose(0);
    } else if (!release) {
        // Moving over another heading is enough to switch to it.
        switch_heading(heading, false);
    }
    return true;
}

void menu_tracker::switch_heading(int heading, bool by_key) {
    // The neighbour search gives -1 when no heading has a menu, and may wrap round to the current
    // one; neither is a switch.
    if (heading < 0 || heading == bar_.heading)
        return;
    switch_to_ = heading;
    switched_by_key_ = by_key;
    // This menu ends without a command, and the heading to go to stays recorded in switch_to_.
    choose(0);
}

void menu_tracker::move_selection(int step) {
    level& top = levels_.back();
    // With nothing selected, down lands on the first entry and up on the last.
    const int from = top.view->selected() >= 0 ? top.view->selected() : (step > 0 ? -1 : 0);
    top.view->set_selected(next_selectable(*top.menu, from, step));
}

void menu_tracker::activate(size_t depth, int index, bool select_first) {
    const native_menu_item& item = levels_[depth].menu->items[size_t(index)];
    if (item.kind == native_item_kind::popup)
        open_submenu(depth, index, select_first);
    else if (item.kind == native_item_kind::string && item.enabled)
        choose(item.id);
}

void menu_tracker::open_submenu(size_t depth, int index, bool select_first) {
    // l refers into levels_, which open_level may reallocate, so it must not be used after that
    // call. item lies in the menu itself and stays valid.
    level& l = levels_[depth];
    native_menu_item& item = l.menu->items[size_t(index)];
    if (!item.submenu)
        return;
    // Every pointer move over the entry comes through here; without this test the open submenu
    // would be closed and made again each time.
    if (levels_.size() > depth + 1 && levels_[depth + 1].opened_from == index) {
        if (select_first && levels_[depth + 1].view->selected() < 0)
            levels_[depth + 1].view->set_selected(next_selectable(*levels_[depth + 1].menu, -1, 1));
        return;
    }
    close_from(depth + 1);
    const rect band = l.view->item_rect(index);
    // The submenu overlaps its parent by 2. Taking off the border and padding (1 + 3) puts its
    // first entry level with the entry that opened it.
    const vec2 origin{l.screen.x1 - 2, l.screen.y0 + band.y0 - menu_popup_border - menu_popup_padding};
    if (!open_level(*item.submenu, origin, l.screen.x0 + 2, index))
        return;
    if (select_first)
        levels_.back().view->set_selected(next_selectable(*item.submenu, -1, 1));
}

void menu_tracker::choose(uint32_t id) {
    // Only records the outcome; run() closes the windows once the loop has ended.
    result_ = id;
    finished_ = true;
}
