// The headless backend: windows are pixel buffers in memory and input is injected by tests.
#include <algorithm>
#include <deque>
#include <memory>
#include <source_location>
#include <utility>

#include "core/concurrency/thread.h"
#include "core/text/unicode.h"
#include "platform/pixel_access.h"
#include "platform/px_headless.h"
#include "platform/px_window.h"
#include "platform/registry/window_registry.h"
#include "platform/state/backend.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"

namespace {

// Implements a px_backend that keeps windows as headless_window buffers hung off each window's
// native pointer. The px_headless_* input calls build a native_message and pass it to queue, which
// stamps it and parks it in events_; the window sees it only when dispatch_event takes it out.
// Calls from the toolkit, such as create_window, place_window and present, work on the buffer
// directly. The configuration and the pointer position are statics outside the backend, so they
// outlive any one instance. A test therefore injects, dispatches, and then reads state back
// through the query functions at the end.
struct headless_window {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    bool mapped = false;
    bool maximized = false;
    bool full_screen = false;
    cursor_shape cursor = cursor_shape::arrow;
    int presents = 0;
    // Pixels the menu bar takes above the client area, inside the frame.
    int menu_bar = 0;
    // The input method: how often it dropped a composition, and where its candidates go.
    int input_resets = 0;
    pixel_rect candidate_spot;
};

// A function-local static, built on first use, so a configuration can be stored before any backend
// exists.
px_headless_config& config() {
    static px_headless_config value;
    return value;
}

// The pointer position in screen coordinates, shared by all windows. Injected buttons and motion
// write it, and pointer_position reads it back.
vec2& pointer() {
    static vec2 value;
    return value;
}

// The cast is right only for windows made by this backend. The result is null after
// destroy_window, so callers that dereference it need a window that is still open.
headless_window* data(px_window_t* window) {
    return static_cast<headless_window*>(window->native);
}

class headless_backend final : public px_backend {
public:
    const char* name() const override { return "headless"; }
    bool open() override { return true; }

    bool has_pending_events() override { return !events_.empty(); }

    // Handles one event at a time. False means the queue was empty; a stale event that is thrown
    // away still returns true, so a loop that drains the queue does not stop early at it.
    bool dispatch_event() override {
        if (events_.empty())
            return false;
        // The event leaves the queue before delivery. If handling it destroys a window,
        // destroy_window can erase from events_ without touching the event in hand.
        auto [window, serial, message] = std::move(events_.front());
        events_.pop_front();
        // Liveness is tested before the pointer is followed. The serial then catches a new window
        // at a reused address: an event queued for serial 7 is dropped if the window there now has
        // serial 8.
        if (!px_window_alive(window) || window->serial != serial)
            return true;
        const bool consumed = deliver(window, message);
        // Characters come only from key-downs the window did not consume.
        if (message.kind == native_message_kind::key && message.down && !consumed && !message.text.empty() &&
            px_window_alive(window)) {
            // The text is delivered directly instead of being queued, so it arrives ahead of
            // events already waiting. With a key-down and a key-up queued, the window gets
            // key-down, text, key-up. It keeps the time of the key that produced it.
            native_message text;
            text.kind = native_message_kind::text;
            text.time = message.time;
            text.text = message.text;
            deliver(window, text);
        }
        return true;
    }

    px_dpi_mode_t dpi_mode() override { return config().dpi_mode; }
    double system_scale() override { return config().system_scale; }

    std::vector<backend_monitor> monitors() override {
        std::vector<backend_monitor> list;
        for (const px_headless_monitor& m : config().monitors) {
            // Position and size become edges: x 100 with width 800 gives a right edge of 900. The
            // same rectangle serves for both areas of the monitor, so none of it is reserved.
            const pixel_rect bounds{m.x, m.y, m.x + m.width, m.y + m.height};
            list.push_back({bounds, bounds, m.scale});
        }
        return list;
    }

    vec2 pointer_position() override { return pointer(); }
    frame_extents extents() override { return {0, config().frame_top, 0, 0}; }

    // A value that is not configured is left out of the map altogether, so a reader can tell a
    // missing setting from one that was given.
    std::map<std::string, xsettings_value> desktop_settings() override {
        std::map<std::string, xsettings_value> settings;
        const px_headless_config& c = config();
        if (!c.theme_name.empty()) {
            settings["Net/ThemeName"].kind = xsettings_value::text;
            settings["Net/ThemeName"].string = c.theme_name;
        }
        if (c.double_click_time > 0)
            settings["Net/DoubleClickTime"].number = c.double_click_time;
        if (c.double_click_distance > 0)
            settings["Net/DoubleClickDistance"].number = c.double_click_distance;
        if (c.cursor_blink_time > 0)
            settings["Net/CursorBlinkTime"].number = c.cursor_blink_time;
        // Zero counts as a setting here, unlike the times and the distance above, where it means
        // not configured. Only a negative value leaves the key out.
        if (c.cursor_blink >= 0)
            settings["Net/CursorBlink"].number = c.cursor_blink;
        return settings;
    }

    void reset_input_context(px_window_t* window) override {
        // A window without a buffer, before create_window or after destroy_window, is skipped.
        if (headless_window* native = data(window))
            ++native->input_resets;
    }
    void place_candidates(px_window_t* window, pixel_rect caret) override {
        if (headless_window* native = data(window))
            native->candidate_spot = caret;
    }

    bool composition_enabled() override { return config().composition; }
    // Seconds per frame, about 0.0167.
    double refresh_period() override { return 1.0 / 60; }
    bool uses_pacing_thread() override { return false; }

    bool create_window(px_window_t* window, const backend_window_params& params) override {
        // Held by a unique_ptr until the pixels are allocated, so the struct is freed if that
        // allocation throws.
        auto owned = std::make_unique<headless_window>();
        headless_window* native = owned.get();
        native->width = params.client.width();
        native->height = params.client.height();
        // Each side is widened before the multiplication, so the product is not computed in int.
        native->pixels.assign(static_cast<size_t>(native->width) * static_cast<size_t>(native->height),
                              premultiplied_pixel(params.background).value);
        // The window record owns the buffer until destroy_window takes it back.
        window->native = owned.release();
        return true;
    }

    void destroy_window(px_window_t* window) override {
        // Events for this window go first, so the queue keeps no pointer to it afterwards. Events
        // for other windows keep their order.
        std::erase_if(events_, [window](const queued_event& e) { return e.window == window; });
        // Takes ownership back from the window record and frees the buffer at the end of the
        // scope, after native has been cleared. A null native is harmless here.
        const std::unique_ptr<headless_window> native{data(window)};
        window->native = nullptr;
    }

    void show_window(px_window_t* window, px_show_command command) override {
        headless_window* native = data(window);
        // Read before mapped is overwritten, because the expose below depends on the change from
        // hidden to shown. Showing a window that is already mapped queues nothing.
        const bool was_mapped = native->mapped;
        // Only these four commands unmap the window; any other value maps it.
        native->mapped = command != px_show_command::hide && command != px_show_command::minimize &&
                         command != px_show_command::minimized &&
                         command != px_show_command::minimized_no_activate;
        // Commands outside these two branches, such as hide and minimize, leave the maximized
        // state as it was, so a maximized window stays so while it is hidden.
        if (command == px_show_command::maximized)
            set_maximized_state(window, native->maximized, true);
        else if (command == px_show_command::normal || command == px_show_command::restore)
            set_maximized_state(window, native->maximized, false);
        // The window is checked again before native is used, since the buffer is gone if the
        // window was destroyed while its state changed.
        if (!px_window_alive(window))
            return;
        // A window that appears must be painted whole, as a window system exposes it.
        if (native->mapped && !was_mapped)
            queue_expose(window, {0, 0, native->width, native->height});
    }

    // Whatever the caller leaves out is filled in from the window's current client rectangle. A
    // call with only a size of 640 by 480 on a window at 10, 20 gives the message 10, 20, 640,
    // 480. Fractions are cut toward zero, so 10.9 becomes 10.
    void place_window(px_window_t* window, std::optional<vec2> client_origin,
                      std::optional<vec2> client_size) override {
        native_message message;
        message.kind = native_message_kind::configure;
        message.x = client_origin ? static_cast<int>(client_origin->x) : window->client_x;
        message.y = client_origin ? static_cast<int>(client_origin->y) : window->client_y;
        message.width = client_size ? static_cast<int>(client_size->x) : window->client_width;
        message.height = client_size ? static_cast<int>(client_size->y) : window->client_height;
        configure(window, message);
    }

    void activate_window(px_window_t* window) override {
        // Focus losses are queued before the gain, so by the time the window hears that it has
        // focus the others have been told they lost it. has_focus is the state at the time of this
        // call and does not count focus events still in the queue.
        for (size_t i = 0; i < px_window_list.size(); ++i) {
            px_window_t* other = px_window_list[i];
            if (other != window && other->has_focus)
                queue_focus(other, false);
        }
        queue_focus(window, true);
    }

    bool is_maximized(px_window_t* window) override { return data(window)->maximized; }

    // Moves the top of the client area while the bottom edge stays put. With the bar growing from
    // 0 to 20, a client area at y 100 and 300 high becomes y 120 and 280 high; the bottom is 400
    // both times.
    void set_menu_bar_height(px_window_t* window, int height) override {
        headless_window* native = data(window);
        const int old = native->menu_bar;
        if (old == height)
            return;
        // Stored before the message is delivered, so a nested call with the same height returns at
        // once.
        native->menu_bar = height;
        native_message message;
        message.kind = native_message_kind::configure;
        message.x = window->client_x;
        message.y = window->client_y - old + height;
        message.width = window->client_width;
        // At least one row is kept when the bar would take up the whole client area. In that case
        // the bottom edge does move.
        message.height = std::max(1, window->client_height + old - height);
        // The buffer must have its new size before delivery, since a window that paints in
        // response presents into it.
        resize_buffer(window, message.width, message.height);
        // This message bypasses queue, which otherwise sets the time, so it is stamped here. The
        // window has heard of its new size by the time the call returns.
        message.time = static_cast<uint32_t>(px_now_ms());
        deliver(window, message);
    }
    void set_title(px_window_t*, const std::string&) override {}
    void set_cursor(px_window_t* window, cursor_shape shape) override { data(window)->cursor = shape; }
    // One flag for the whole backend, whereas the cursor shape is kept per window.
    void set_cursor_hidden(bool hidden) override { cursor_hidden_ = hidden; }
    void set_full_screen(px_window_t* window, bool on) override { data(window)->full_screen = on; }
    void set_maximized(px_window_t* window, bool maximized) override {
        set_maximized_state(window, data(window)->maximized, maximized);
    }

    void present(px_window_t* window, const uint32_t* pixels, int width, int height, int stride,
                 const std::vector<pixel_rect>& rects) override {
        headless_window* native = data(window);
        // Counts calls, even one with no rectangles or with all of them clipped away.
        ++native->presents;
        for (const pixel_rect& r : rects) {
            // The right and bottom edges are limited by both the source image and the window
            // buffer, which can differ in size after a resize. A rectangle ending at 700 with a
            // source 640 wide and a buffer 600 wide stops at 600.
            const int x1 = std::min({r.x1, width, native->width});
            const int y1 = std::min({r.y1, height, native->height});
            for (int y = std::max(r.y0, 0); y < y1; ++y) {
                const int x0 = std::max(r.x0, 0);
                // A rectangle that is empty after clipping must not reach std::copy, which needs
                // its start to come no later than its end.
                if (x1 <= x0)
                    continue;
                // Stride counts pixels, not bytes, because the source pointer is to uint32_t.
                // Source rows lie stride apart and buffer rows native->width apart, so each row is
                // copied separately.
                std::copy(pixels + static_cast<size_t>(y) * stride + x0,
                          pixels + static_cast<size_t>(y) * stride + x1,
                          native->pixels.data() + static_cast<size_t>(y) * native->width + x0);
            }
        }
    }

    // The common way into events_. An event for a window that is no longer alive is dropped, and
    // any time the caller set is overwritten.
    void queue(px_window_t* window, native_message message) {
        if (!px_window_alive(window))
            return;
        message.time = static_cast<uint32_t>(px_now_ms());
        // The serial is recorded now so that dispatch_event can later tell whether the address
        // still belongs to the same window.
        events_.push_back({window, window->serial, std::move(message)});
    }

    // The message carries an origin and a size, not edges: the area 10, 20, 50, 60 is sent as 10,
    // 20, 40, 40.
    void queue_expose(px_window_t* window, pixel_rect area) {
        native_message message;
        message.kind = native_message_kind::expose;
        message.x = area.x0;
        message.y = area.y0;
        message.width = area.width();
        message.height = area.height();
        queue(window, std::move(message));
    }

    void queue_focus(px_window_t* window, bool focused) {
        native_message message;
        message.kind = native_message_kind::focus;
        message.focused = focused;
        queue(window, std::move(message));
    }

    // The window system moved or resized the window: its buffer follows, then the window hears it.
    void configure(px_window_t* window, const native_message& message) {
        // The buffer changes now but the message waits, so until it is dispatched the buffer can
        // already have a size the window has not heard of.
        resize_buffer(window, message.width, message.height);
        queue(window, message);
    }

    // Keeps the overlapping top left part and fills the rest with the background. Going from 4 by
    // 3 to 6 by 2 copies two rows of four pixels and leaves two background pixels at the end of
    // each. An unchanged size keeps the buffer as it is.
    void resize_buffer(px_window_t* window, int width, int height) {
        headless_window* native = data(window);
        if (width == native->width && height == native->height)
            return;
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height),
                                     premultiplied_pixel(window->background).value);
        for (int y = 0; y < std::min(height, native->height); ++y) {
            const int w = std::min(width, native->width);
            std::copy_n(native->pixels.data() + static_cast<size_t>(y) * native->width, w,
                        pixels.data() + static_cast<size_t>(y) * width);
        }
        // The old buffer and its dimensions are replaced only after the copy, which needs the old
        // width to find each source row.
        native->pixels = std::move(pixels);
        native->width = width;
        native->height = height;
    }

    // Public because px_headless_cursor_hidden reads it directly.
    bool cursor_hidden_ = false;

private:
    // The serial belongs to the window as it was when the event was queued; the pointer alone
    // cannot identify it later.
    struct queued_event {
        px_window_t* window;
        uint64_t serial;
        native_message message;
    };
    // First in, first out: queue appends at the back and dispatch_event takes from the front.
    std::deque<queued_event> events_;
};

// Every px_headless_* entry point that reaches the backend comes through here (or through inject), so
// the main-thread check lives here, reporting the entry point that called.
headless_backend* active_backend(std::source_location caller = std::source_location::current()) {
    assert_main_thread(caller);
    // The name is what justifies the static_cast below, so no other backend may call itself
    // headless. Making one side a std::string compares the characters, not the pointers.
    if (!px_state.backend || px_state.backend->name() != std::string("headless"))
        return nullptr;
    return static_cast<headless_backend*>(px_state.backend.get());
}

// Does nothing when another backend or none is active. The caller's location is passed on so that
// a failed thread check names the entry point and not this helper.
void inject(px_window_t* window, native_message message,
            std::source_location caller = std::source_location::current()) {
    if (headless_backend* backend = active_backend(caller))
        backend->queue(window, std::move(message));
}

native_message pointer_message(px_window_t* window, native_message_kind kind, vec2 position,
                               uint32_t modifiers) {
    native_message message;
    message.kind = kind;
    message.client = position;
    // The position is relative to the client area, and the screen position adds the client origin.
    // A click at 5, 6 in a window whose client area starts at 100, 50 is at 105, 56 on the screen.
    message.screen = {window->client_x + position.x, window->client_y + position.y};
    message.modifiers = modifiers;
    return message;
}

} // namespace

std::unique_ptr<px_backend> make_headless_backend() {
    // Each new backend starts with the pointer at its default position. The configuration is left
    // alone, so it can be set before the backend is made.
    pointer() = {};
    return std::make_unique<headless_backend>();
}

bool px_headless_active() {
    return active_backend() != nullptr;
}

// Replaces the whole configuration, so fields left at their defaults overwrite earlier values. The
// backend reads it afresh on each query, but no event tells windows about the change.
void px_headless_configure(const px_headless_config& value) {
    assert_main_thread();
    config() = value;
}

void px_headless_key(px_window_t* window, int32_t key_code, bool down, uint32_t modifiers, const char* text,
                     bool repeat) {
    native_message message;
    message.kind = native_message_kind::key;
    message.key_code = key_code;
    message.down = down;
    message.repeat = repeat;
    message.modifiers = modifiers;
    // A null text is treated as empty. On a key-down that the window does not consume,
    // dispatch_event turns this text into a separate text message.
    message.text = utf8_to_utf32(substring(text ? text : ""));
    inject(window, std::move(message));
}

// Sends characters with no key event before them, so no key handler has a chance to consume them.
void px_headless_text(px_window_t* window, const char* text) {
    native_message message;
    message.kind = native_message_kind::text;
    message.text = utf8_to_utf32(substring(text ? text : ""));
    inject(window, std::move(message));
}

void px_headless_preedit_start(px_window_t* window) {
    native_message message;
    message.kind = native_message_kind::preedit_start;
    inject(window, std::move(message));
}

void px_headless_preedit_draw(px_window_t* window, const char* text, int32_t caret) {
    native_message message;
    message.kind = native_message_kind::preedit_draw;
    message.text = utf8_to_utf32(substring(text ? text : ""));
    message.preedit_caret = caret;
    inject(window, std::move(message));
}

void px_headless_preedit_done(px_window_t* window, bool result_follows) {
    native_message message;
    message.kind = native_message_kind::preedit_done;
    message.result_follows = result_follows;
    inject(window, std::move(message));
}

// Returns 0 for a window that is closed or has no buffer, the same as for one whose input method
// was never reset.
int px_headless_input_resets(px_window_t* window) {
    return px_window_alive(window) && window->native ? data(window)->input_resets : 0;
}

pixel_rect px_headless_candidate_spot(px_window_t* window) {
    return px_window_alive(window) && window->native ? data(window)->candidate_spot : pixel_rect{};
}

void px_headless_button(px_window_t* window, int32_t button, bool down, vec2 position, uint32_t modifiers) {
    native_message message = pointer_message(window, native_message_kind::button, position, modifiers);
    message.button = button;
    message.down = down;
    // The shared pointer moves at once although the message only joins the queue, so
    // pointer_position can already report the new place before the window hears of it.
    pointer() = message.screen;
    inject(window, std::move(message));
}

void px_headless_motion(px_window_t* window, vec2 position, uint32_t modifiers) {
    native_message message = pointer_message(window, native_message_kind::motion, position, modifiers);
    pointer() = message.screen;
    inject(window, std::move(message));
}

void px_headless_leave(px_window_t* window) {
    native_message message;
    message.kind = native_message_kind::leave;
    inject(window, std::move(message));
}

void px_headless_wheel(px_window_t* window, vec2 position, double notches_x, double notches_y,
                       uint32_t modifiers) {
    // The position travels only in the message; unlike buttons and motion, the wheel leaves the
    // shared pointer where it was.
    native_message message = pointer_message(window, native_message_kind::wheel, position, modifiers);
    message.wheel_x = notches_x;
    message.wheel_y = notches_y;
    inject(window, std::move(message));
}

// Affects only this window. Unlike activate_window, it does not take focus from the window that
// has it, so a test must send that loss itself.
void px_headless_focus(px_window_t* window, bool focused) {
    if (headless_backend* backend = active_backend())
        backend->queue_focus(window, focused);
}

void px_headless_close(px_window_t* window) {
    native_message message;
    message.kind = native_message_kind::close;
    inject(window, std::move(message));
}

void px_headless_touch(px_window_t* window, uint32_t pointer_id, const px_touch_frame_info& frame) {
    native_message message;
    message.kind = native_message_kind::touch;
    // The touch pointer's id travels in the button field.
    message.button = int32_t(pointer_id);
    message.touch_frame = frame;
    inject(window, std::move(message));
}

const char* px_headless_cursor(px_window_t* window) {
    // The order matters: data casts the native pointer to headless_window, which holds only while
    // this backend is active and the window is alive. The other queries that use both checks rely
    // on the same order.
    if (!active_backend() || !px_window_alive(window))
        return "";
    return cursor_shape_name(data(window)->cursor);
}

bool px_headless_cursor_hidden() {
    headless_backend* backend = active_backend();
    return backend && backend->cursor_hidden_;
}

bool px_headless_full_screen(px_window_t* window) {
    return active_backend() && px_window_alive(window) && data(window)->full_screen;
}

void px_headless_color_set_changed() {
    // Every window gets its own message. Injecting only queues, so no handler runs and the list
    // does not change during the loop.
    for (size_t i = 0; i < px_window_list.size(); ++i) {
        native_message message;
        message.kind = native_message_kind::color_set_changed;
        inject(px_window_list[i], std::move(message));
    }
}

void px_headless_expose(px_window_t* window, int x0, int y0, int x1, int y1) {
    if (headless_backend* backend = active_backend())
        backend->queue_expose(window, {x0, y0, x1, y1});
}

void px_headless_configure_window(px_window_t* window, int x, int y, int width, int height) {
    headless_backend* backend = active_backend();
    // Checked here because configure resizes the buffer before queue makes its own liveness check.
    if (!backend || !px_window_alive(window))
        return;
    native_message message;
    message.kind = native_message_kind::configure;
    message.x = x;
    message.y = y;
    message.width = width;
    message.height = height;
    backend->configure(window, message);
}

void px_headless_drop_files(px_window_t* window, vec2 position, const std::vector<std::string>& paths) {
    native_message message = pointer_message(window, native_message_kind::drop_files, position, 0);
    message.paths = paths;
    inject(window, std::move(message));
}

// Moves the pointer without queuing a motion event, so windows are not told.
void px_headless_set_pointer(vec2 screen) {
    assert_main_thread();
    pointer() = screen;
}

// Returns a copy that later presents do not change, in rows from the top without gaps. On failure
// the result is empty and width and height are not written; either may be null.
std::vector<uint32_t> px_headless_pixels(px_window_t* window, int* width, int* height) {
    if (!active_backend() || !px_window_alive(window))
        return {};
    headless_window* native = data(window);
    if (width)
        *width = native->width;
    if (height)
        *height = native->height;
    return native->pixels;
}

uint32_t px_headless_pixel(px_window_t* window, int x, int y) {
    if (!active_backend() || !px_window_alive(window))
        return 0;
    headless_window* native = data(window);
    // A point outside the buffer reads as 0, which is also the value of a fully transparent pixel.
    if (x < 0 || y < 0 || x >= native->width || y >= native->height)
        return 0;
    return native->pixels[static_cast<size_t>(y) * native->width + x];
}

bool px_headless_mapped(px_window_t* window) {
    return active_backend() && px_window_alive(window) && data(window)->mapped;
}

// Reads the window record and not the buffer, so after px_headless_configure_window the two can
// differ until the event is dispatched. For a closed window the outputs are left unwritten.
void px_headless_client_rect(px_window_t* window, int* x, int* y, int* width, int* height) {
    assert_main_thread();
    if (!px_window_alive(window))
        return;
    *x = window->client_x;
    *y = window->client_y;
    *width = window->client_width;
    *height = window->client_height;
}

int px_headless_present_count(px_window_t* window) {
    if (!active_backend() || !px_window_alive(window))
        return 0;
    return data(window)->presents;
}
