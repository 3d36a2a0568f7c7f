// Platform start-up and shutdown: the backend, the main loop's descriptors, the main queue's runner,
// the DPI mode and scale, and the frame-pacing thread. The top layer: it wires the layers below
// together (the window procedure becomes the backend's message sink).
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/base/log.h"
#include "core/concurrency/work_queue.h"
#include "platform/loop/appearance_state.h"
#include "platform/loop/main_queue_runner.h"
#include "platform/loop/single_instance.h"
#include "platform/px_placement.h"
#include "platform/px_platform.h"
#include "platform/px_timeouts.h"
#include "platform/registry/window_registry.h"
#include "platform/start/frame_pacing.h"
#include "platform/start/main_loop.h"
#include "platform/state/platform_state.h"
#include "platform/watch/watch_hub.h"
#include "platform/window/input_method.h"
#include "platform/window/native_window.h"
#include "platform/window/window_paint.h"
#include "platform/window/window_proc.h"

namespace {

// Kept outside px_state because px_shutdown resets that struct; a later px_init must still see
// that the handler is registered.
bool exit_handler_registered = false;

// Double clicks as the desktop times and measures them; the defaults stay where it says nothing.
void apply_desktop_settings() {
    const auto settings = px_state.backend->desktop_settings();
    if (auto time = settings.find("Net/DoubleClickTime");
        time != settings.end() && time->second.kind == xsettings_value::integer && time->second.number > 0)
        px_state.double_click_time = uint32_t(time->second.number);
    // The setting is in pixels and the stored distance in DIP: 8 at a system scale of 2.0 becomes
    // 4. The scale must therefore be settled before this runs.
    if (auto distance = settings.find("Net/DoubleClickDistance");
        distance != settings.end() && distance->second.kind == xsettings_value::integer &&
        distance->second.number > 0)
        px_state.double_click_distance = distance->second.number / px_state.system_scale;
}

bool ends_with(const std::string& text, const std::string& end) {
    // The size test comes first, since the unsigned subtraction would wrap for a text shorter than
    // the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Destroys every window still alive, telling each handler, without ending the loop.
void destroy_remaining_windows() {
    // Reads the list afresh on each pass, last window first, because destroying a window changes
    // the list and would upset an iterator.
    while (!px_window_list.empty())
        destroy_window_record(px_window_list[px_window_list.size() - 1], false);
}

} // namespace

// Any other CORVANE_PLATFORM value falls through to the DISPLAY test, where an empty string counts
// as unset.
bool wants_headless_backend() {
    const char* platform = std::getenv("CORVANE_PLATFORM");
    if (platform && std::strcmp(platform, "headless") == 0)
        return true;
    const char* display = std::getenv("DISPLAY");
    return !display || !*display;
}

bool px_init(const char* application_name, const char* application_id) {
    // A repeated call succeeds but keeps the names given the first time.
    if (px_state.initialised)
        return true;
    if (!exit_handler_registered) {
        exit_handler_registered = true;
        std::atexit(px_shutdown);
    }
    px_state.application_name = application_name ? application_name : "";
    px_state.application_id = application_id ? application_id : "";
    px_state.backend = wants_headless_backend() ? make_headless_backend() : make_x11_backend();
    // On failure initialised stays false, so px_shutdown would return early; the backend is
    // dropped here instead, and a later call can try again.
    if (!px_state.backend || !px_state.backend->open()) {
        px_state.backend.reset();
        return false;
    }
    if (!loop_open()) {
        px_state.backend.reset();
        return false;
    }
    // Until the sink is set, the backend's deliver drops each message and answers false.
    px_state.backend->set_message_sink(px_window_proc);
    ime_install_hooks();
    set_main_runner(std::make_unique<main_queue_runner>(px_main_queue));

    px_state.dpi_mode = px_state.backend->dpi_mode();
    log_stream() << "DPI mode: " << px_dpi_mode_text(px_state.dpi_mode);
    // Comes before apply_desktop_settings, which divides by the scale.
    px_update_system_scale();
    if (!px_scales_per_monitor(px_state.dpi_mode))
        log_stream() << "DPI scale: " << px_state.system_scale;

    apply_desktop_settings();
    px_state.system_dark = px_system_uses_dark_theme();
    start_pacing_thread();
    px_state.initialised = true;
    // Work posted before start-up has had no runner to wake.
    px_main_runner()->wake();
    return true;
}

void px_run() {
    px_run_message_loop();
    // px_shutdown repeats these three steps later, so each must tolerate a second run. The backend
    // and the loop's descriptors stay open until then.
    destroy_remaining_windows();
    single_instance_close();
    stop_pacing_thread();
}

void px_shutdown() {
    if (!px_state.initialised)
        return;
    // Windows go while the backend still exists, as their native data must be freed before it
    // dies.
    destroy_remaining_windows();
    single_instance_close();
    stop_pacing_thread();
    set_main_runner(nullptr);
    px_clear_deferred_calls();
    release_back_buffer();
    watch_hub_close();
    loop_close();
    px_main_queue.clear();
    px_forget_appearance();
    // Destroys the backend, forgets the application handler and clears initialised, so px_init can
    // start over from the defaults.
    px_state = platform_state{};
}

// The pointer is not owned. With null, a session signal ends the loop directly instead of asking
// the application.
void px_set_application_event_handler(px_application_event_handler* handler) {
    px_state.application_handler = handler;
    if (handler)
        single_instance_hand_over(handler);
}

bool px_system_uses_dark_theme() {
    // A non-empty CORVANE_DARK settles the answer: "0" means light, anything else dark.
    if (const char* forced = std::getenv("CORVANE_DARK"); forced && *forced)
        return std::strcmp(forced, "0") != 0;
    if (px_state.backend) {
        const auto settings = px_state.backend->desktop_settings();
        if (auto theme = settings.find("Net/ThemeName");
            theme != settings.end() && theme->second.kind == xsettings_value::text) {
            std::string name = theme->second.string;
            // The cast matters because tolower is undefined for negative char values, which bytes
            // above 127 can be.
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            // A name without "dark" does not mean light yet; GTK_THEME is still consulted, and
            // there the ending must match in lower case.
            if (name.find("dark") != std::string::npos)
                return true;
        }
    }
    const char* gtk_theme = std::getenv("GTK_THEME");
    return gtk_theme && ends_with(gtk_theme, ":dark");
}

bool px_accent_on_title_bars() {
    return false;
}
