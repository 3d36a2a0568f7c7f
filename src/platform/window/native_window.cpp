// Native windows: creation with cascaded or centred placement, showing, hiding, destruction and
// batched placement.
#include "platform/window/native_window.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "core/concurrency/thread.h"
#include "platform/gl/gl_window.h"
#include "platform/loop/message_queue.h"
#include "platform/menu/main_menu.h"
#include "platform/menu/menu_bar.h"
#include "platform/menu/px_menu.h"
#include "platform/px_event.h"
#include "platform/px_platform.h"
#include "platform/px_timeouts.h"
#include "platform/px_window.h"
#include "platform/px_window_event_handler.h"
#include "platform/registry/window_registry.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"
#include "platform/vec2_math.h"
#include "platform/window/window_placement.h"

namespace {

// The cascade step where the window system reports no frame: a standard caption and border.
constexpr double default_frame_top_dip = 31;
// The longest side of a window in pixels: X11 keeps window sides to 16 signed bits.
constexpr double largest_window_side = 32767;

// Holds a value from px_begin_window_batch to px_end_window_batch, and its being set is the sign
// that a batch is open. Meanwhile px_show_window records its command here instead of showing the
// window.
std::optional<std::vector<px_window_batch_entry_t>> window_batch;

// The right and bottom edges belong to the neighbour: with monitors spanning 0 to 1920 and 1920 to
// 3840, x = 1920 finds the second. The result points into the caller's vector, so it must not
// outlive it; it is null when the list is empty.
const backend_monitor* monitor_at(const std::vector<backend_monitor>& monitors, vec2 point) {
    for (const backend_monitor& monitor : monitors) {
        const pixel_rect& r = monitor.bounds;
        if (point.x >= r.x0 && point.x < r.x1 && point.y >= r.y0 && point.y < r.y1)
            return &monitor;
    }
    return monitors.empty() ? nullptr : &monitors.front();
}

// A null monitor, or a DPI mode without per-monitor scaling, gives the system scale.
double monitor_scale(const backend_monitor* monitor) {
    if (monitor && px_scales_per_monitor(px_state.dpi_mode))
        return monitor->scale;
    return px_state.system_scale;
}

// Folds the remembered state into minimized, maximized or plain show. A remembered hide becomes
// show, since px_show_window has to bring the window up.
px_show_command map_show_state(px_show_command remembered) {
    switch (remembered) {
    case px_show_command::minimized:
    case px_show_command::minimized_no_activate:
        return px_show_command::minimized;
    case px_show_command::maximized:
        return px_show_command::maximized;
    case px_show_command::hide:
    case px_show_command::normal:
    case px_show_command::no_activate:
    case px_show_command::show:
    case px_show_command::minimize:
    case px_show_command::current_state_no_activate:
    case px_show_command::restore:
        return px_show_command::show;
    }
    return px_show_command::show;
}

// Keeps the record's flags in step with the backend. A minimized window counts as not visible, and
// hiding clears minimized, so px_activate_window does not restore a window that was hidden after
// being minimized.
void show_now(px_window_t* window, px_show_command command) {
    window->minimized = command == px_show_command::minimize || command == px_show_command::minimized ||
                        command == px_show_command::minimized_no_activate;
    window->visible = command != px_show_command::hide && !window->minimized;
    px_state.backend->show_window(window, command);
}

// The outer rectangle (client plus frame) of a window, in pixels.
pixel_rect outer_rect(const px_window_t* window, const frame_extents& frame) {
    return {window->client_x - frame.left, window->client_y - frame.top,
            window->client_x + window->client_width + frame.right,
            window->client_y + window->client_height + frame.bottom};
}

// Scans from the back, so the latest entry with focus wins; null when no window of this process
// has it.
px_window_t* active_window() {
    for (size_t i = px_window_list.size(); i-- > 0;) {
        if (px_window_list[i]->has_focus)
            return px_window_list[i];
    }
    return nullptr;
}

} // namespace

// Works out the outer rectangle in pixels, fills a record, creates the native window, and then
// attaches the handler and registers the record. The handler belongs to this call from the start,
// so it is deleted with the parameter when creation fails.
px_window_t* px_create_window(std::unique_ptr<px_window_event_handler> handler, px_window_t* parent,
                              double width, double height, const char* title, rgba8 background,
                              uint32_t flags) {
    if (!px_state.initialised)
        return nullptr;
    px_backend& backend = *px_state.backend;
    const std::vector<backend_monitor> monitors = backend.monitors();
    const backend_monitor* monitor = monitor_at(monitors, backend.pointer_position());
    const double scale = monitor_scale(monitor);
    const double frame_scale =
        px_scales_frame_per_monitor(px_state.dpi_mode) && monitor ? monitor->scale : px_state.system_scale;
    // No side passes what the window system takes (X11 keeps sides to 16 bits); a size that is
    // not a number is none.
    const auto side = [scale](double dip) {
        // The limit is divided by the scale because the side is still in DIP here: at scale 2 the
        // cap is 16383.5, which is 32767 pixels. NaN fails the comparison and becomes 0.
        return dip > 0 ? std::min(dip, largest_window_side / scale) : 0.0;
    };
    const int client_width = px_pixel_round(side(width), scale);
    const int client_height = px_pixel_round(side(height), scale);
    const frame_extents frame = backend.extents();
    const int outer_width = client_width + frame.left + frame.right;
    const int outer_height = client_height + frame.top + frame.bottom;
    const int step = frame.top > 0 ? frame.top : px_pixel_round(default_frame_top_dip, frame_scale);
    // With no monitor the area is exactly the window's size, so centring gives 0 and no cascade
    // step fits, which also puts the window at 0.
    const pixel_rect work = monitor ? monitor->work_area : pixel_rect{0, 0, outer_width, outer_height};

    int x = work.x0;
    int y = work.y0;
    if ((flags & px_window_menu_bar) && px_window_alive(parent)) {
        // Across the top of the parent's client area, which then gives it room.
        x = parent->client_x - frame.left;
        y = parent->client_y - frame.top;
    } else if (flags & px_window_dialog) {
        px_window_t* over = px_window_alive(parent) ? parent : active_window();
        const pixel_rect around = over ? outer_rect(over, frame) : work;
        // Over a window from x = 100 to 1100, a dialog 400 wide lands at 100 + 300 = 400. One
        // wider than what it covers gets a negative offset and sticks out on both sides.
        x = around.x0 + (around.width() - outer_width) / 2;
        y = around.y0 + (around.height() - outer_height) / 2;
    } else {
        // With a step of 31 the windows land at 31, 62, 93 and so on from the corner of the work
        // area.
        int offset = step * (px_state.cascade_counter + 1);
        ++px_state.cascade_counter;
        const auto fits = [&](int o) {
            return work.x0 + o + outer_width <= work.x1 && work.y0 + o + outer_height <= work.y1;
        };
        if (!fits(offset)) {
            // Starts the cascade over. In a work area 1080 high, a window 900 high fits at 155 but
            // not at 186, so it goes back to 31; the counter becomes 1 because that place is now
            // taken and the next window should try 62. A window too large even for one step sits
            // in the corner.
            px_state.cascade_counter = 1;
            offset = fits(step) ? step : 0;
        }
        x = work.x0 + offset;
        y = work.y0 + offset;
    }

    // Owned locally until register_window takes it, so the early return below frees it. The raw
    // pointer stays good across that move, which passes on ownership without moving the object.
    auto window_record = std::make_unique<px_window_t>();
    px_window_t* window = window_record.get();
    window->serial = px_state.next_window_serial++;
    window->parent = px_window_alive(parent) ? parent : nullptr;
    // The monitor's own scale, even where the DPI mode made the sizes above use the system scale.
    window->scale = monitor ? monitor->scale : 1.0;
    // Dialogs, popups and menus have no menu bar of their own.
    window->menu_bar_allowed =
        !(flags & (px_window_dialog | px_window_popup | px_window_menu | px_window_menu_bar));
    window->transparent = flags & px_window_transparent;
    window->takes_wheel = !(flags & (px_window_own_wheel | px_window_menu_bar));
    // A menu bar goes with its window as a popup does.
    window->popup = flags & (px_window_popup | px_window_menu_bar);
    window->flags = flags;
    window->background = background;
    window->title = title ? title : "";
    // The reverse of outer_rect. For a menu bar the frame cancels out, leaving its client corner
    // exactly on the parent's.
    window->client_x = x + frame.left;
    window->client_y = y + frame.top;
    window->client_width = client_width;
    window->client_height = client_height;
    // In DIP, and relative to the parent where there is one. It is derived from client_x and
    // client_y, so those must be set first.
    window->client_origin =
        vec2_scale({double(window->client_x), double(window->client_y)}, 1 / px_client_scale(window));
    if (window->parent)
        window->client_origin = vec2_sub(window->client_origin, px_client_to_screen(window->parent));

    backend_window_params params;
    params.client = {window->client_x, window->client_y, window->client_x + client_width,
                     window->client_y + client_height};
    params.title = window->title;
    params.background = background;
    params.flags = flags;
    params.parent = window->parent;
    // The OpenGL config decides the visual, which the window system needs before the window exists.
    void* gl_config = nullptr;
    const bool wants_gl = gl_window_wanted(flags, gl_config, params.visual_id);
    // The record has no handler and is not registered while this runs. On failure nothing needs
    // undoing, as the owner is disabled further down.
    if (!backend.create_window(window, params))
        return nullptr;
    window->handler = std::move(handler);
    // The owner stays disabled until this window is destroyed. Without a living parent the window
    // keeps the modal flag bit, but modal stays false and it has no owner.
    if ((flags & px_window_modal) && window->parent) {
        window->modal = true;
        window->owner = window->parent;
        window->owner->enabled = false;
    }
    register_window(std::move(window_record));
    if (wants_gl)
        gl_window_setup(window, gl_config);
    if (menu_bar_shown(window) && !px_main_menu().children.empty()) {
        px_set_menu_bar(window, px_main_menu());
        // The client area keeps the size asked for: the frame grows by the bar, as far as the
        // screens let it (a size already cut to them gives the bar its room instead).
        keep_within_the_screens(window, client_width, client_height);
    }
    // Checked again because the window may have gone during the steps after registration; the
    // caller then gets null instead of a dangling pointer.
    return px_window_alive(window) ? window : nullptr;
}

// The previous handler is deleted by the assignment, so a handler replacing itself must not touch
// its own members afterwards. A null handler is allowed: destruction checks for one before sending
// its event.
void px_set_event_handler(px_window_t* window, std::unique_ptr<px_window_event_handler> handler) {
    if (!window)
        return;
    window->handler = std::move(handler);
}

px_window_event_handler* px_event_handler(px_window_t* window) {
    return window ? window->handler.get() : nullptr;
}

// The remembered state serves one call: a window remembered as maximized is maximized by the first
// show, and the next is a plain show. In an open batch the command is stored, and a later one for
// the same window overwrites it.
void px_show_window(px_window_t* window) {
    if (!window)
        return;
    window->shown = true;
    const px_show_command command = map_show_state(window->show_state);
    window->show_state = px_show_command::show;
    if (px_window_batch_entry_t* entry = px_window_batch_entry(window)) {
        entry->has_show_command = true;
        entry->show_command = command;
        return;
    }
    show_now(window, command);
}

// Acts at once even while a batch is open, and leaves the remembered state for px_show_window.
void px_show_window_no_activate(px_window_t* window) {
    if (window)
        show_now(window, px_show_command::current_state_no_activate);
}

// A modal window is not hidden: its owner stays disabled until it is destroyed, so hiding it would
// leave the user with a window that takes no input.
void px_hide_window(px_window_t* window) {
    if (!window || window->modal)
        return;
    show_now(window, px_show_command::hide);
}

void px_minimize_window(px_window_t* window) {
    if (window)
        show_now(window, px_show_command::minimize);
}

void px_activate_window(px_window_t* window) {
    if (!window)
        return;
    // A window a modal box has disabled takes no keys: the box comes forward instead, as the
    // owner's activation brings its modal window on other systems.
    for (bool found = true; found;) {
        found = false;
        // Each step starts the scan afresh for the new window, so stacked boxes are followed
        // whatever their order in the list: with B modal over A and C over B, activating A ends at
        // C. Boxes already being destroyed are passed over.
        for (px_window_t* other : px_window_list) {
            if (other->modal && other->owner == window && !other->destroying) {
                window = other;
                found = true;
                break;
            }
        }
    }
    // Looks at the window the loop settled on, which may be a box and not the one passed in.
    if (window->minimized)
        show_now(window, px_show_command::restore);
    px_state.backend->activate_window(window);
}

void px_destroy_window(px_window_t* window) {
    if (!px_window_alive(window))
        return;
    // The owner is enabled before any destruction begins, so it can already take input when the
    // destroyed event is sent. Clearing the pointer makes the same step in destroy_window_record
    // do nothing.
    if (window->owner) {
        if (px_window_alive(window->owner))
            window->owner->enabled = true;
        window->owner = nullptr;
    }
    destroy_window_record(window, true);
}

bool px_is_window_maximized(px_window_t* window) {
    if (!px_window_alive(window))
        return false;
    return px_state.backend->is_maximized(window);
}

void px_close_window(px_window_t* window) {
    if (!px_window_alive(window))
        return;
    // The window still exists on return; the message is dealt with later from the queue.
    native_message message;
    message.kind = native_message_kind::close;
    post_window_message(window, std::move(message));
}

void px_begin_window_batch() {
    // Batches do not nest: beginning one while another is open discards the entries recorded so
    // far.
    window_batch.emplace();
}

// Finds or adds the window's single entry, or gives null when no batch is open. The pointer leads
// into a growing vector, so use it before asking for another window's entry.
px_window_batch_entry_t* px_window_batch_entry(px_window_t* window) {
    if (!window_batch)
        return nullptr;
    for (px_window_batch_entry_t& entry : *window_batch) {
        if (entry.window == window)
            return &entry;
    }
    window_batch->push_back({});
    window_batch->back().window = window;
    return &window_batch->back();
}

void px_end_window_batch() {
    if (!window_batch)
        return;
    // The batch is closed before anything is applied, so a px_show_window call made meanwhile
    // takes effect directly instead of waiting in a batch nobody ends.
    const std::vector<px_window_batch_entry_t> entries = std::move(*window_batch);
    window_batch.reset();
    for (const px_window_batch_entry_t& entry : entries) {
        // The window may have been destroyed after its entry was recorded.
        if (!px_window_alive(entry.window))
            continue;
        std::optional<vec2> position;
        std::optional<vec2> size;
        if (entry.has_position)
            position = vec2{double(entry.x), double(entry.y)};
        if (entry.has_size)
            size = vec2{double(entry.width), double(entry.height)};
        if (position || size)
            px_state.backend->place_window(entry.window, position, size);
        if (!entry.has_show_command)
            continue;
        // Shown without activation so that focus does not jump from window to window; activation
        // comes once, after both passes.
        if (entry.show_command == px_show_command::normal || entry.show_command == px_show_command::show)
            show_now(entry.window, px_show_command::current_state_no_activate);
        else if (entry.show_command == px_show_command::hide)
            show_now(entry.window, px_show_command::hide);
    }
    // Minimised and maximised states after every window is in place.
    for (const px_window_batch_entry_t& entry : entries) {
        if (entry.has_show_command && entry.show_command != px_show_command::hide &&
            entry.show_command != px_show_command::normal && entry.show_command != px_show_command::show &&
            px_window_alive(entry.window))
            show_now(entry.window, entry.show_command);
    }
    if (!entries.empty())
        px_activate_window(entries.back().window);
}

// Runs once per window: the handler may ask for destruction again during its event, and the
// destroying flag turns that call away.
void destroy_window_record(px_window_t* window, bool quit_when_last) {
    if (!px_window_alive(window) || window->destroying)
        return;
    window->destroying = true;
    // Owned windows (modal windows and popups) go first, as the window system destroys them with
    // their owner.
    for (;;) {
        // The search starts over each time because destroying one window changes px_window_list
        // and may take others with it, so a kept index could skip an entry.
        px_window_t* owned = nullptr;
        for (size_t i = 0; i < px_window_list.size(); ++i) {
            px_window_t* candidate = px_window_list[i];
            if (candidate->parent == window && (candidate->modal || candidate->popup) &&
                !candidate->destroying) {
                owned = candidate;
                break;
            }
        }
        if (!owned)
            break;
        destroy_window_record(owned, false);
    }
    if (window->handler) {
        // Sent while the record is still registered and the native window exists, so the handler
        // can still query its window.
        px_event_t event(px_event_destroyed, window);
        window->handler->handle_event(&event);
    }
    if (window->owner) {
        if (px_window_alive(window->owner))
            window->owner->enabled = true;
        window->owner = nullptr;
    }
    // A modal window answers the code that showed it, which decides what comes next: closing it
    // never ends the program, even as the only window (an error box before the first window).
    const bool answers_its_caller = window->flags & px_window_modal;
    // Takes the window off the list but keeps the record alive in this local, since the steps
    // below still use it. It is freed after the native window is gone.
    std::unique_ptr<px_window_t> record = unregister_window(window);
    window->handler.reset();
    px_cancel_timeout(window->timeout);
    window->timeout.reset();
    // Comes before the backend call, while the native window that OpenGL was set up on still
    // exists.
    gl_window_teardown(window);
    px_state.backend->destroy_window(window);
    record.reset();
    // The list no longer holds this window, so empty means it was the last one.
    if (quit_when_last && !answers_its_caller && px_window_list.empty())
        px_quit();
}
