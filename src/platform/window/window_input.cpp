// Focus, capture, modifier keys, the pointer's velocity, cursors, hiding the cursor while typing,
// the caret's place for the input method and the caret blink period.
#include "platform/window/window_input.h"

#include <algorithm>
#include <utility>

#include "platform/px_event.h"
#include "platform/px_input.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "platform/px_window_event_handler.h"
#include "platform/registry/window_registry.h"
#include "platform/state/backend.h"
#include "platform/state/cursor_shape.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"

#include "core/concurrency/work_queue.h"

namespace {

// The pointer must rest this long before typing hides it.
constexpr int64_t hide_cursor_after_ms = 250;
// One whole on-and-off cycle where the desktop publishes no blink time.
constexpr double default_blink_period = 1.06;

// An unset hook means its step is skipped, so the functions below test the member before calling
// it. px_set_input_method_hooks replaces the whole set, which can happen between posting a call
// and running it.
px_input_method_hooks input_method;

void show_cursor(px_window_t* window, int32_t kind) {
    px_state.backend->set_cursor(window, cursor_shape_for_kind(kind));
}

// The flag keeps this cheap enough to run on each pointer move: the backend is called only when
// the cursor is really hidden.
void show_hidden_cursor() {
    if (!px_state.cursor_hidden)
        return;
    px_state.cursor_hidden = false;
    px_state.backend->set_cursor_hidden(false);
}

// Net/CursorBlink is looked at first, so a 0 there turns blinking off (period 0) whatever the
// blink time says. Otherwise a positive time in milliseconds is turned into seconds: 1200 gives
// 1.2. A setting that is absent or not an integer is passed over.
double read_blink_period() {
    const auto settings = px_state.backend->desktop_settings();
    if (auto blink = settings.find("Net/CursorBlink"); blink != settings.end() &&
                                                       blink->second.kind == xsettings_value::integer &&
                                                       blink->second.number == 0)
        return 0;
    // The desktop's blink time is a whole cycle already.
    if (auto time = settings.find("Net/CursorBlinkTime");
        time != settings.end() && time->second.kind == xsettings_value::integer && time->second.number > 0)
        return time->second.number / 1000.0;
    return default_blink_period;
}

} // namespace

void pointer_moved(px_window_t* window) {
    // px_hide_cursor_while_typing measures the pointer's rest from this moment.
    px_state.last_mouse_move_ms = px_now_ms();
    show_hidden_cursor();
    if (window->cursor_updates)
        px_update_cursor(window);
}

void pointer_left() {
    show_hidden_cursor();
}

void focus_moved() {
    // -1 marks the period as unread, so the next px_caret_blink_period asks the desktop again. 0
    // could not serve as the mark, because it means a caret that does not blink.
    px_state.caret_blink_period = -1;
}

void px_set_focus(px_window_t* window) {
    if (!px_window_alive(window) || !window->shown || window->has_focus)
        return;
    // This only asks. has_focus changes when the window procedure receives the focus message, so
    // it must not be relied on straight after the call.
    px_state.backend->activate_window(window);
}

bool px_owner_has_focus(const px_window_t* window) {
    return px_window_alive(window) && px_window_has_focus(window->parent);
}

namespace {

// Both kinds of capture are recorded in the same place, so px_release_capture and px_set_cursor
// need not know which one was taken.
void capture_pointer(px_window_t* window, bool exclusive) {
    if (!px_window_alive(window))
        return;
    px_state.capture = window;
    px_state.backend->set_capture(window, exclusive);
}

} // namespace

void px_set_capture(px_window_t* window) {
    capture_pointer(window, false);
}

void px_set_exclusive_capture(px_window_t* window) {
    capture_pointer(window, true);
}

void px_release_capture() {
    // The record is emptied before the handler hears of the loss, so a capture the handler takes
    // in response is kept and not wiped afterwards.
    px_window_t* window = std::exchange(px_state.capture, nullptr);
    if (!px_window_alive(window))
        return;
    px_state.backend->release_capture();
    if (!window->handler)
        return;
    px_event_t event(px_event_capture_lost, window);
    window->handler->handle_event(&event);
}

bool px_grab_input(px_window_t* window) {
    return px_window_alive(window) && px_state.backend->grab_input(window);
}

void px_release_input_grab() {
    if (px_state.backend)
        px_state.backend->release_input_grab();
}

uint32_t px_keyboard_modifier_state() {
    return px_modifier_state() & px_mod_keys;
}

// Prefers the keys held right now over the tracked modifiers, which change only as messages
// arrive. Before there is a backend it asks X11 directly, unless a headless backend is wanted. An
// empty answer falls back to the tracked value.
bool px_shift_alt_held() {
    uint32_t held = px_state.modifiers;
    if (px_state.backend)
        held = px_state.backend->held_modifiers().value_or(held);
    else if (!wants_headless_backend())
        held = x11_held_modifiers_now().value_or(held);
    // Comparing with the whole mask demands both keys: Shift alone fails, and so does Shift+Alt
    // with Ctrl or Super added. Other bits make no difference.
    return (held & (px_mod_shift | px_mod_alt)) == (px_mod_shift | px_mod_alt) &&
           !(held & (px_mod_ctrl | px_mod_super));
}

vec2 px_cursor_position() {
    return px_state.backend ? px_state.backend->pointer_position() : vec2{};
}

// A ring of the last five samples with a running sum, so averaging needs no loop. With x values 1
// to 5 the sum is 15 and next is back at 0. Adding 6 then takes out the 1 it overwrites, leaving
// 20 and an average of 4.
void px_velocity_average::add(vec2 sample) {
    if (full) {
        sum.x -= samples[next].x;
        sum.y -= samples[next].y;
    }
    samples[next] = sample;
    next = (next + 1) % 5;
    sum.x += sample.x;
    sum.y += sample.y;
    if (next == 0)
        full = true;
}

vec2 px_velocity_average::average() const {
    // Until the ring has filled once, next is also the number of samples held.
    const int count = full ? 5 : next;
    if (count == 0)
        return {};
    return {sum.x / count, sum.y / count};
}

// The old samples may stay in the array: with full cleared, add overwrites them without
// subtracting them from the sum.
void px_velocity_average::reset() {
    next = 0;
    full = false;
    sum = {};
}

void px_set_cursor(int32_t kind) {
    if (!px_state.backend)
        return;
    // The capturing window comes first, since it owns the pointer even when the pointer is outside
    // it. Otherwise the first listed window with the pointer inside is used, and with none the
    // call does nothing.
    px_window_t* target = px_window_alive(px_state.capture) ? px_state.capture : nullptr;
    for (size_t i = 0; !target && i < px_window_list.size(); ++i) {
        if (px_window_list[i]->mouse_inside)
            target = px_window_list[i];
    }
    if (target)
        show_cursor(target, kind);
}

// The cursor on screen stays as it is until the next px_update_cursor, which a pointer move or
// px_resume_cursor_updates brings.
void px_set_cursor_rects(px_window_t* window, std::vector<px_cursor_rect> rects) {
    if (px_window_alive(window))
        window->cursor_rects = std::move(rects);
}

void px_update_cursor(px_window_t* window) {
    // A closing window's controls are being taken apart: nothing there to ask about the pointer.
    if (!px_window_alive(window) || window->destroying)
        return;
    const vec2 position = px_mouse_position(window);
    bool under = false;
    int32_t kind = 0;
    // Overlapping rectangles all count: their kinds are merged in list order.
    for (const px_cursor_rect& r : window->cursor_rects) {
        if (!r.area.contains(position))
            continue;
        kind = combine_cursor_kinds(kind, r.kind);
        under = true;
    }
    // Tested apart from kind, because a rectangle may itself ask for kind 0 and the handler must
    // not override it.
    if (!under)
        kind = window->handler ? window->handler->cursor_at(position) : 0;
    show_cursor(window, kind);
}

int32_t px_combine_cursor_kinds(int32_t c, int32_t d) {
    return combine_cursor_kinds(c, d);
}

void px_suspend_cursor_updates(px_window_t* window) {
    if (px_window_alive(window))
        window->cursor_updates = false;
}

void px_resume_cursor_updates(px_window_t* window) {
    if (!px_window_alive(window))
        return;
    window->cursor_updates = true;
    // Moves made while updates were suspended left the cursor alone, so it is brought up to date
    // at once.
    px_update_cursor(window);
}

void px_hide_cursor_while_typing(px_window_t* window) {
    if (!px_window_alive(window) || px_state.cursor_hidden || !window->mouse_inside)
        return;
    // With the last move at 1000 ms, a key at 1200 leaves the cursor showing and one at 1250 hides
    // it.
    if (px_now_ms() - px_state.last_mouse_move_ms < hide_cursor_after_ms)
        return;
    px_state.cursor_hidden = true;
    px_state.backend->set_cursor_hidden(true);
}

void px_set_caret_bounds(px_window_t* window, rect bounds) {
    if (!px_window_alive(window))
        return;
    const double scale = px_client_scale(window);
    // The casts drop the fraction: 10.6 DIP at scale 1.5 is 15.9 and becomes pixel 15.
    const pixel_rect caret{int(bounds.x0 * scale), int(bounds.y0 * scale), int(bounds.x1 * scale),
                           int(bounds.y1 * scale)};
    window->caret_created = true;
    window->caret = caret;
    if (!input_method.place_candidates)
        return;
    // The input method hears it after the current message, with the values as they are now.
    const uint64_t serial = window->serial;
    // By the time this runs the window may be gone and its address taken by a new one, which the
    // serial tells apart. The hook is tested again because the set may have been replaced.
    px_main_queue.post([window, serial, caret] {
        if (px_window_alive(window) && window->serial == serial && input_method.place_candidates)
            input_method.place_candidates(window, caret);
    });
}

void px_destroy_caret(px_window_t* window) {
    if (!px_window_alive(window))
        return;
    if (input_method.cancel_composition)
        input_method.cancel_composition(window);
    window->caret_created = false;
}

double px_caret_blink_period() {
    if (px_state.caret_blink_period != -1)
        return px_state.caret_blink_period;
    // The default is not stored, so the desktop's own value is still read once a backend exists.
    if (!px_state.backend)
        return default_blink_period;
    px_state.caret_blink_period = read_blink_period();
    return px_state.caret_blink_period;
}

void px_cancel_composition(px_window_t* window) {
    if (px_window_alive(window) && input_method.cancel_composition)
        input_method.cancel_composition(window);
}

bool px_ime_composition_string(px_window_t* window, uint32_t flags, uint32_t which, std::u16string& out) {
    // When flags lacks the requested part, out is left untouched.
    if (!(flags & which) || !input_method.composition_string)
        return false;
    return input_method.composition_string(window, flags, which, out);
}

void px_set_input_method_hooks(const px_input_method_hooks& hooks) {
    input_method = hooks;
}
