#include "ui/window/menu/menu_windows.h"

#include "platform/menu/px_menu.h"
#include "platform/px_appearance.h"
#include "platform/px_event.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "platform/registry/window_registry.h"
#include "ui/window/impl/window_impl.h"
#include "ui/window/menu/menu_bar_control.h"
#include "ui/window/menu/menu_style.h"
#include "ui/window/menu/menu_tracker.h"
#include "ui/window/menu/menu_window.h"

#include <unordered_map>

namespace {

struct bar_window {
    px_window_t* native = nullptr;
    SP<menu_bar_control> view;
};

// By owner. Main thread only.
std::unordered_map<const px_window_t*, bar_window> bars;

// The owner's bar window; an entry whose window went (with an earlier owner at that address) is
// dropped.
bar_window* find_bar(const px_window_t* owner) {
    const auto found = bars.find(owner);
    if (found == bars.end())
        return nullptr;
    bar_window& bar = found->second;
    auto* w = static_cast<window_impl*>(px_event_handler(bar.native));
    if (!px_window_alive(bar.native) || !w || w->get_root_control() != bar.view.get()) {
        bars.erase(found);
        return nullptr;
    }
    return &bar;
}

// How the last menu handed over to a neighbouring heading: a key selects its first entry, the
// pointer does not.
struct heading_switch {
    const px_window_t* owner = nullptr;
    int heading = -1;
    bool by_key = false;
};
heading_switch last_switch;

uint32_t track_popup(px_window_t* owner, vec2 position, native_menu& menu, const menu_entry_table&) {
    if (!px_window_alive(owner))
        return 0;
    // A menu opened by a key starts with its first entry selected; one opened by a press does not.
    bool by_key = (px_modifier_state() & px_mod_buttons) == 0;
    const int heading = px_tracked_menu_bar_heading(owner);
    if (last_switch.owner == owner && last_switch.heading == heading && heading >= 0)
        by_key = last_switch.by_key;
    last_switch = {};
    menu_tracker tracker(owner, px_window_is_dark(owner));
    if (heading >= 0 && find_bar(owner)) {
        menu_bar_link link;
        link.heading = heading;
        link.neighbour = [owner](int from, int step) {
            const bar_window* bar = find_bar(owner);
            return bar ? bar->view->neighbour(from, step) : -1;
        };
        link.heading_at = [owner](vec2 point) {
            const bar_window* bar = find_bar(owner);
            if (!bar || point.y < -bar->view->height() || point.y >= 0)
                return -1;
            const int index = bar->view->heading_at(point.x);
            return bar->view->has_menu(index) ? index : -1;
        };
        tracker.link_to_bar(std::move(link));
    }
    const uint32_t id = tracker.run(position, menu, by_key);
    if (tracker.switch_to() >= 0) {
        last_switch = {owner, tracker.switch_to(), tracker.switched_by_key()};
        px_switch_menu_bar_heading(tracker.switch_to());
    }
    return id;
}

px_window_t* show_bar(px_window_t* owner, const px_menu_bar_model* model) {
    // Bars that went with their windows leave their entries.
    std::erase_if(bars, [](const auto& entry) { return !px_window_alive(entry.second.native); });
    bar_window* bar = find_bar(owner);
    if (!model) {
        if (bar) {
            px_window_t* native = bar->native;
            bars.erase(owner);
            px_destroy_window(native);
        }
        return nullptr;
    }
    if (bar) {
        // A rebuilt bar follows the window's dark mode as it is now.
        bar->view->set_dark(px_window_is_dark(owner));
        bar->view->set_headings(model->menu);
        return bar->native;
    }
    SP<menu_bar_control> view(new menu_bar_control(owner, px_window_is_dark(owner)));
    view->set_headings(model->menu);
    menu_bar_control* target = view.get();
    window_impl* w = make_menu_window(
        owner, px_get_client_size(owner).x, menu_line_height(), px_window_menu_bar, view.get(),
        [target](px_window_t*, px_event_t& event) { return target->pointer_event(event); });
    if (!w)
        return nullptr;
    px_show_window_no_activate(w->native_window());
    bars[owner] = {w->native_window(), view};
    return w->native_window();
}

double heading_left(px_window_t* owner, int index) {
    const bar_window* bar = find_bar(owner);
    return bar ? bar->view->heading_left(index) : 0;
}

void set_open_heading(px_window_t* owner, int index) {
    if (bar_window* bar = find_bar(owner))
        bar->view->set_open(index);
}

} // namespace

void install_menu_windows() {
    px_set_menu_popup_hook(track_popup);
    px_menu_bar_hooks hooks;
    hooks.show = show_bar;
    hooks.heading_left = heading_left;
    hooks.set_open_heading = set_open_heading;
    px_set_menu_bar_hooks(hooks);
}
