// Presses on the caption, the resize bands and the icon of a window that draws its own title bar.
#include "platform/appearance/title_bar_press.h"

#include "platform/px_appearance.h"
#include "platform/px_event.h"
#include "platform/px_placement.h"
#include "platform/px_timeouts.h"
#include "platform/px_window.h"
#include "platform/registry/window_registry.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"
#include "platform/window/click_counter.h"

namespace {

// Hits that are not on a resize band give the move direction, which is also the default of
// title_bar_press.
int direction_of(px_hit_test_t hit) {
    switch (hit) {
    case px_hit_top_left:
        return move_resize_top_left;
    case px_hit_top:
        return move_resize_top;
    case px_hit_top_right:
        return move_resize_top_right;
    case px_hit_right:
        return move_resize_right;
    case px_hit_bottom_right:
        return move_resize_bottom_right;
    case px_hit_bottom:
        return move_resize_bottom;
    case px_hit_bottom_left:
        return move_resize_bottom_left;
    case px_hit_left:
        return move_resize_left;
    case px_hit_nowhere:
    case px_hit_client:
    case px_hit_caption:
    case px_hit_system_menu:
        return move_resize_move;
    }
    return move_resize_move;
}

title_bar_press with_action(title_bar_action action) {
    title_bar_press press;
    press.action = action;
    return press;
}

// Decides a left press by the part of the frame it hit. The caller has already let client and
// nowhere hits pass, so whatever is neither icon nor caption here is a resize band.
title_bar_press left_press(px_window_t* window, click_state& clicks, px_hit_test_t hit, uint32_t time,
                           vec2 screen_position) {
    if (hit == px_hit_system_menu) {
        title_bar_press press = with_action(title_bar_action::window_menu);
        const rect& icon = window->title_bar_areas.icon;
        // The menu hangs from the icon's lower left corner, wherever on the icon the press fell.
        press.menu_position = {icon.x0, icon.y1};
        press.from_icon = true;
        return press;
    }
    if (hit == px_hit_caption) {
        // Only left presses on the caption reach the counter, so presses on the icon or the bands
        // neither add to a double click nor break one off here.
        const int32_t count = count_click(clicks, px_button_left, time, screen_position,
                                          px_state.double_click_time, px_state.double_click_distance);
        // The first press already starts a move and only a count of exactly 2 toggles. The toggle
        // is returned for a window of fixed size as well; px_run_title_bar_action then ignores it.
        if (count == 2)
            return with_action(title_bar_action::toggle_maximize);
        return with_action(title_bar_action::move_resize);
    }
    // A resize band; a window of fixed size keeps its size.
    if (!px_window_is_resizable(window))
        return with_action(title_bar_action::swallow);
    // The direction is set only here; a caption press keeps the default, which moves the window.
    title_bar_press press = with_action(title_bar_action::move_resize);
    press.direction = direction_of(hit);
    return press;
}

} // namespace

title_bar_press px_title_bar_button(px_window_t* window, click_state& caption_clicks, int32_t button,
                                    bool down, uint32_t time, vec2 position, vec2 screen_position) {
    // An empty result carries the action pass, so the window handles the press itself.
    if (!px_window_alive(window) || !window->custom_title_bar || window->full_screen)
        return {};
    // The hit test takes the client position, while the click counter is given the screen
    // position, because the client position stays the same when the window moves along with the
    // pointer.
    const px_hit_test_t hit = px_title_bar_hit_test(window, position);
    if (hit == px_hit_client || hit == px_hit_nowhere)
        return {};
    if (button == px_button_left && down)
        return left_press(window, caption_clicks, hit, time, screen_position);
    // The window menu opens when the right button comes up, as on the frame of the window manager.
    if (button == px_button_right && !down && (hit == px_hit_caption || hit == px_hit_system_menu)) {
        title_bar_press press = with_action(title_bar_action::window_menu);
        press.menu_position = position;
        press.from_icon = hit == px_hit_system_menu;
        return press;
    }
    // What is left on the frame is consumed without effect: left releases, right presses, right
    // releases on a resize band, and the other buttons. The window's controls do not see them.
    return with_action(title_bar_action::swallow);
}

// Carries out what px_title_bar_button decided. The two are separate calls, so the window is
// checked again, and without a backend nothing is run.
void px_run_title_bar_action(px_window_t* window, const title_bar_press& press, vec2 screen_pointer) {
    if (!px_window_alive(window) || !px_state.backend)
        return;
    switch (press.action) {
    case title_bar_action::move_resize:
        px_state.backend->begin_move_resize(window, press.direction, screen_pointer);
        return;
    case title_bar_action::toggle_maximize:
        // A window of fixed size ignores the double click.
        if (px_window_is_resizable(window))
            px_set_window_maximized(window, !px_is_window_maximized(window));
        return;
    case title_bar_action::window_menu: {
        // The menu runs a loop of its own: after the press's message, not inside it.
        const uint64_t serial = window->serial;
        // The position and the flag are copied because press is a reference that may no longer be
        // valid when the deferred call runs.
        const vec2 position = press.menu_position;
        const bool from_icon = press.from_icon;
        // The window may be gone by then, and a new one may have the same address. The liveness
        // check goes by the pointer alone, so the serial has to match as well.
        px_post_deferred([window, serial, position, from_icon] {
            if (px_window_alive(window) && window->serial == serial)
                px_show_window_menu(window, position, from_icon);
        });
        return;
    }
    case title_bar_action::pass:
    case title_bar_action::swallow:
        return;
    }
}
