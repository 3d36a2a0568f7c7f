// The window procedure: native messages of a program window become platform events for its handler,
// damage to paint, resizes, focus changes and close requests.
#include "platform/window/window_proc.h"

#include <cmath>
#include <vector>

#include "core/concurrency/clock.h"
#include "platform/loop/appearance_state.h"
#include "platform/menu/menu_bar.h"
#include "platform/px_event.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "platform/px_window_event_handler.h"
#include "platform/registry/window_registry.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"
#include "platform/vec2_math.h"
#include "platform/window/click_counter.h"
#include "platform/window/input_method.h"
#include "platform/window/window_input.h"
#include "platform/window/window_placement.h"

namespace {

// Lines scrolled per wheel notch; there is no system setting to ask on this platform.
constexpr double wheel_scroll_lines = 3;

bool send(px_window_t* window, px_event_t& event) {
    if (!window->handler)
        return false;
    return window->handler->handle_event(&event);
}

vec2 client_dip(const px_window_t* window, vec2 client_pixels) {
    const double scale = px_client_scale(window);
    return {client_pixels.x / scale + 0.5, client_pixels.y / scale + 0.5};
}

void track_modifiers(uint32_t modifiers) {
    px_state.modifiers = modifiers;
}

// A move event from the window's latest pointer position. The flush of a coalesced move carries
// modifiers 0 and starts the velocity afresh after half a second without moves.
void deliver_move(px_window_t* window, uint32_t modifiers, bool flushed) {
    const double scale = px_client_scale(window);
    const vec2 screen = vec2_scale(window->pointer_screen, 1 / scale);
    const int64_t now = performance_counter();
    const vec2 movement = vec2_sub(screen, window->last_mouse_screen);
    if (window->last_mouse_time != 0) {
        const double elapsed = (now - window->last_mouse_time) / performance_frequency;
        if (flushed && elapsed >= 0.5) {
            window->velocity.reset();
        } else if (elapsed > 0) {
            window->velocity.add(vec2_scale(movement, 1 / elapsed));
        }
    }
    px_event_t event(px_event_mouse_move, window);
    event.move.position = client_dip(window, window->pointer_client);
    event.move.movement = movement;
    event.move.velocity = window->velocity.average();
    event.move.modifiers = modifiers;
    window->last_mouse_screen = screen;
    window->last_mouse_time = now;
    send(window, event);
}

// While a menu is tracked its keys are the menu's, wherever the window system sends them: keys typed
// before the menu has taken the keyboard (its window is made and its grab waits for the server to
// map it) still arrive at the window that had the focus, and would otherwise run there or be lost.
// The menu's newest level shown takes them, as it would under its grab.
px_window_t* key_target(px_window_t* window) {
    if (!px_state.menu_tracking || (window->flags & px_window_menu))
        return window;
    for (size_t i = px_window_list.size(); i-- > 0;) {
        px_window_t* candidate = px_window_list[i];
        if ((candidate->flags & px_window_menu) && candidate->visible)
            return candidate;
    }
    return window;
}

bool key_message(px_window_t* window, const native_message& message) {
    track_modifiers((px_state.modifiers & px_mod_buttons) | (message.modifiers & px_mod_keys));
    if (!window->enabled)
        return true;
    const int32_t key_code = message.key_code;
    bool handled = false;
    // Holding a modifier gives one key-down, not a stream.
    if (!(message.down && message.repeat && px_is_modifier_key(key_code))) {
        px_event_t event(px_event_key, window);
        event.key.down = message.down;
        event.key.key_code = key_code;
        event.key.modifiers = message.modifiers & px_mod_keys;
        handled = send(window, event);
    }
    if (!px_window_alive(window))
        return true;
    if (key_code != px_key_alt)
        window->alt_pressed_alone = false;
    if (menu_bar_key(window, key_code, message.down, message.repeat, message.modifiers, handled))
        return true;
    if (!message.repeat && !handled && message.down && key_code == px_key_alt &&
        (message.modifiers & px_mod_keys) == px_mod_alt)
        window->alt_pressed_alone = true;
    return handled;
}

void text_message(px_window_t* window, const native_message& message) {
    if (!window->enabled)
        return;
    // The result of a composition goes to its client, not as characters.
    if (ime_result(window, message.text))
        return;
    for (char32_t c : message.text) {
        // DEL is dropped; other control characters (backspace, tab, return, escape) are delivered.
        if (c == 127)
            continue;
        px_event_t event(px_event_char, window);
        event.character.code_point = c;
        send(window, event);
        if (!px_window_alive(window))
            return;
    }
}

void button_message(px_window_t* window, const native_message& message) {
    track_modifiers(message.modifiers);
    window->pointer_client = message.client;
    window->pointer_screen = message.screen;
    if (!window->enabled)
        return;
    // Only the menu being tracked takes clicks meanwhile.
    if (px_state.menu_tracking && !(window->flags & px_window_menu))
        return;
    window->alt_pressed_alone = false;
    const vec2 position = client_dip(window, message.client);
    px_event_t event(px_event_mouse_button, window);
    event.button.position = position;
    event.button.contact_size = 1.0;
    event.button.button = message.button;
    event.button.click_count = message.down
                                   ? count_click(window->clicks, message.button, message.time, position,
                                                 px_state.double_click_time, px_state.double_click_distance)
                                   : 0;
    event.button.modifiers = message.modifiers;
    send(window, event);
}

void motion_message(px_window_t* window, const native_message& message) {
    track_modifiers(message.modifiers);
    window->pointer_client = message.client;
    window->pointer_screen = message.screen;
    pointer_moved(window);
    if (!px_window_alive(window))
        return;
    // Further moves in the same turn are absorbed; the loop delivers the latest position at its end.
    if (window->move_pending)
        return;
    window->move_pending = true;
    window->mouse_inside = true;
    deliver_move(window, message.modifiers, false);
}

void leave_message(px_window_t* window) {
    window->mouse_inside = false;
    pointer_left();
    px_event_t event(px_event_mouse_leave, window);
    send(window, event);
}

void capture_lost_message(px_window_t* window) {
    px_event_t event(px_event_capture_lost, window);
    send(window, event);
}

bool screen_rect_contains(const px_window_t* window, vec2 screen) {
    return screen.x >= window->client_x && screen.y >= window->client_y &&
           screen.x < window->client_x + window->client_width &&
           screen.y < window->client_y + window->client_height;
}

void wheel_message(px_window_t* window, const native_message& message) {
    track_modifiers(message.modifiers);
    if (!window->enabled)
        return;
    // An attached popup that takes the wheel over its area gets the wheel meant for its parent.
    px_window_t* target = window;
    for (size_t i = 0; i < px_window_list.size(); ++i) {
        px_window_t* candidate = px_window_list[i];
        if (candidate->takes_wheel && candidate->parent == window && candidate->popup && candidate->visible &&
            screen_rect_contains(candidate, message.screen)) {
            target = candidate;
            break;
        }
    }
    const double scale = px_client_scale(window);
    const vec2 target_client{message.screen.x - target->client_x, message.screen.y - target->client_y};
    px_event_t event(px_event_scroll, target);
    event.scroll.position = {target_client.x / scale + 0.5, target_client.y / scale + 0.5};
    event.scroll.wheel_x = message.wheel_x;
    event.scroll.wheel_y = message.wheel_y;
    event.scroll.lines_x = message.wheel_x * wheel_scroll_lines;
    event.scroll.lines_y = message.wheel_y * wheel_scroll_lines;
    event.scroll.modifiers = message.modifiers;
    event.scroll.small_step = std::fabs(event.scroll.lines_x) <= 1 && std::fabs(event.scroll.lines_y) <= 1;
    send(target, event);
}

// In the per-monitor modes a window that moved onto a monitor of another scale takes that scale
// and keeps its size in DIP. Answers whether the scale changed.
bool follow_monitor_scale(px_window_t* window) {
    if (!px_scales_per_monitor(px_state.dpi_mode))
        return false;
    const double centre_x = window->client_x + window->client_width / 2.0;
    const double centre_y = window->client_y + window->client_height / 2.0;
    const std::vector<backend_monitor> monitors = px_state.backend->monitors();
    const backend_monitor* under = monitors.empty() ? nullptr : &monitors.front();
    for (const backend_monitor& monitor : monitors) {
        const pixel_rect& r = monitor.bounds;
        if (centre_x >= r.x0 && centre_x < r.x1 && centre_y >= r.y0 && centre_y < r.y1) {
            under = &monitor;
            break;
        }
    }
    if (!under || under->scale == window->scale)
        return false;
    const double old_scale = window->scale;
    window->scale = under->scale;
    px_event_t event(px_event_scale_changed, window);
    send(window, event);
    if (!px_window_alive(window))
        return true;
    const vec2 size{double(px_pixel_round(window->client_width / old_scale, window->scale)),
                    double(px_pixel_round(window->client_height / old_scale, window->scale))};
    px_state.backend->place_window(window, std::nullopt, size);
    return true;
}

void configure_message(px_window_t* window, const native_message& message) {
    const bool moved = message.x != window->client_x || message.y != window->client_y;
    const bool resized = message.width != window->client_width || message.height != window->client_height;
    window->client_x = message.x;
    window->client_y = message.y;
    window->client_width = message.width;
    window->client_height = message.height;
    follow_restored_rect(window);
    if (moved && follow_monitor_scale(window) && !px_window_alive(window))
        return;
    if (moved) {
        const double scale = px_client_scale(window);
        const vec2 screen{message.x / scale, message.y / scale};
        const vec2 parent_origin = window->parent ? px_client_to_screen(window->parent) : vec2{};
        window->client_origin = vec2_sub(screen, parent_origin);
        // Attached popups follow their window.
        for (size_t i = 0; i < px_window_list.size(); ++i) {
            px_window_t* child = px_window_list[i];
            if (child->parent != window || !child->popup)
                continue;
            const vec2 target = vec2_scale(vec2_add(child->client_origin, screen), px_client_scale(child));
            px_state.backend->place_window(child, vec2{std::round(target.x), std::round(target.y)},
                                           std::nullopt);
        }
    }
    if (!resized)
        return;
    menu_bar_follow_size(window);
    window->damage.clear();
    add_damage(window, {0, 0, message.width, message.height});
    px_event_t event(px_event_resized, window);
    send(window, event);
    if (!px_window_alive(window))
        return;
    px_frame_tick(px_now_ms() / 1000.0);
    if (px_window_alive(window) && window->handler)
        window->handler->layout_frame();
}

void focus_message(px_window_t* window, bool focused) {
    window->alt_pressed_alone = false;
    if (window->has_focus == focused)
        return;
    window->has_focus = focused;
    focus_moved();
    px_event_t event(focused ? px_event_focus_gained : px_event_focus_lost, window);
    send(window, event);
}

void close_message(px_window_t* window) {
    if (!window->handler)
        return;
    const uint64_t serial = window->serial;
    // The reply may come later: it holds only the window's address and serial.
    window->handler->close_request([window, serial](bool close) {
        if (!close || !px_window_alive(window) || window->serial != serial)
            return;
        px_destroy_window(window);
    });
}

void drop_files_message(px_window_t* window, const native_message& message) {
    const vec2 position = client_dip(window, message.client);
    for (const std::string& path : message.paths) {
        px_event_t event(px_event_file_drop, window);
        event.drop.position = position;
        event.drop.several_files = message.paths.size() > 1;
        event.drop.path = path.c_str();
        send(window, event);
        if (!px_window_alive(window))
            return;
    }
}

// Desktops announce a colour change as a burst of property changes; a window reacts to the first of
// a burst only.
constexpr int64_t color_set_quiet_ms = 500;

void color_set_message(px_window_t* window) {
    const int64_t now = px_now_ms();
    const bool quiet = !window->last_color_set_ms || now - *window->last_color_set_ms > color_set_quiet_ms;
    window->last_color_set_ms = now;
    if (!quiet)
        return;
    px_system_dark_setting_changed(window, px_system_uses_dark_theme());
    if (!px_window_alive(window) || !window->custom_title_bar)
        return;
    px_event_t event(px_event_frame_appearance_changed, window);
    send(window, event);
}

} // namespace

bool px_window_proc(px_window_t* window, const native_message& message) {
    if (!px_window_alive(window))
        return false;
    // A pending move reaches the handler before the click or key that follows it.
    if (message.kind != native_message_kind::motion) {
        px_flush_mouse_move(window);
        if (!px_window_alive(window))
            return true;
    }
    switch (message.kind) {
    case native_message_kind::key:
        return key_message(key_target(window), message);
    case native_message_kind::text:
        text_message(key_target(window), message);
        return true;
    case native_message_kind::button:
        button_message(window, message);
        return true;
    case native_message_kind::motion:
        motion_message(window, message);
        return true;
    case native_message_kind::leave:
        leave_message(window);
        return true;
    case native_message_kind::capture_lost:
        capture_lost_message(window);
        return true;
    case native_message_kind::wheel:
        wheel_message(window, message);
        return true;
    case native_message_kind::touch:
        return px_touch_frame(window, message.button, message.touch_frame);
    case native_message_kind::expose:
        add_damage(window, {message.x, message.y, message.x + message.width, message.y + message.height});
        return true;
    case native_message_kind::configure:
        configure_message(window, message);
        return true;
    case native_message_kind::focus:
        focus_message(window, message.focused);
        return true;
    case native_message_kind::close:
        close_message(window);
        return true;
    case native_message_kind::drop_files:
        drop_files_message(window, message);
        return true;
    case native_message_kind::color_set_changed:
        color_set_message(window);
        return true;
    case native_message_kind::preedit_start:
        if (window->enabled)
            ime_preedit_start(window);
        return true;
    case native_message_kind::preedit_draw:
        if (window->enabled)
            ime_preedit_draw(window, message.text, message.preedit_caret);
        return true;
    case native_message_kind::preedit_done:
        ime_preedit_done(window, message.result_follows);
        return true;
    case native_message_kind::maximized: {
        px_event_t event(message.maximized ? px_event_maximized : px_event_restored, window);
        send(window, event);
        return true;
    }
    }
    return false;
}

void px_flush_mouse_move(px_window_t* window) {
    if (!window || !window->move_pending)
        return;
    window->move_pending = false;
    deliver_move(window, 0, true);
}
