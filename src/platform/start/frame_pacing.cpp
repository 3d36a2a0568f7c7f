// Frame pacing: while anything animates or invalidates, a thread waits for the display's next frame
// and posts a frame tick to the main queue, so that a busy program repaints at most once per frame.
#include "platform/start/frame_pacing.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "core/concurrency/thread.h"
#include "core/concurrency/work_queue.h"
#include "platform/px_headless.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "platform/px_window_event_handler.h"
#include "platform/registry/window_registry.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"

namespace {

// The gate: closed while pacing is off; the pacing thread waits at it.
std::mutex gate_mutex;
std::condition_variable gate_changed;
bool gate_open = false;
std::atomic<bool> pacing_active{false};
std::thread pacing_thread;

void post_frame_tick(double time) {
    px_main_queue.post([time] { px_frame_tick(time); });
}

// Waits at the gate; false when pacing is off once it opens (the end of the thread).
bool pass_gate() {
    std::unique_lock lock(gate_mutex);
    gate_changed.wait(lock, [] { return gate_open; });
    return pacing_active.load();
}

// Sleeps until the next multiple of the refresh period on the monotonic clock.
void wait_for_next_frame(double period) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double seconds = now.tv_sec + now.tv_nsec / 1e9;
    const double next = (std::floor(seconds / period) + 1) * period;
    timespec until;
    until.tv_sec = static_cast<time_t>(next);
    until.tv_nsec = static_cast<long>((next - static_cast<double>(until.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void vsync_loop(double period) {
    alternate_signal_stack signal_stack;
    if (!pass_gate())
        return;
    do {
        wait_for_next_frame(period);
        post_frame_tick(px_now_ms() / 1000.0);
    } while (pass_gate());
}

} // namespace

bool frame_pacing_active() {
    return pacing_active.load();
}

void start_pacing_thread() {
    {
        std::lock_guard lock(gate_mutex);
        gate_open = false;
    }
    pacing_active = false;
    if (!px_state.backend->uses_pacing_thread())
        return;
    pacing_thread = std::thread(vsync_loop, px_state.backend->refresh_period());
}

void stop_pacing_thread() {
    {
        std::lock_guard lock(gate_mutex);
        pacing_active = false;
        gate_open = true;
    }
    gate_changed.notify_all();
    if (pacing_thread.joinable())
        pacing_thread.join();
    std::lock_guard lock(gate_mutex);
    gate_open = false;
}

// The headless backend has no pacing thread: a test plays its part.
bool px_headless_frame(double time) {
    if (!px_headless_active() || !frame_pacing_active())
        return false;
    post_frame_tick(time);
    return true;
}

bool px_start_frame_pacing() {
    if (!px_state.backend || !px_state.backend->composition_enabled())
        return false;
    {
        std::lock_guard lock(gate_mutex);
        pacing_active = true;
        gate_open = true;
    }
    gate_changed.notify_all();
    return true;
}

void px_stop_frame_pacing() {
    std::lock_guard lock(gate_mutex);
    gate_open = false;
    pacing_active = false;
}

bool px_request_animation_frames(px_window_t* window) {
    if (!window)
        return false;
    window->wants_frames = true;
    if (pacing_active.load())
        return true;
    return px_start_frame_pacing();
}

void px_cancel_animation_frames(px_window_t* window) {
    if (window)
        window->wants_frames = false;
}

void px_frame_tick(double time) {
    bool idle = true;
    auto end = px_window_list.end();
    for (auto it = px_window_list.begin(); !(it == end); ++it) {
        px_window_t* window = *it;
        if (window->wants_frames && window->handler) {
            window->handler->on_frame(time);
            idle = false;
            if (!px_window_alive(window))
                continue;
        }
        if (window->pending_invalid.empty())
            continue;
        idle = false;
        const double scale = px_client_scale(window);
        for (const rect& area : window->pending_invalid) {
            add_damage(window, {px_pixel_round(area.x0, scale), px_pixel_round(area.y0, scale),
                                px_pixel_round(area.x1, scale), px_pixel_round(area.y1, scale)});
        }
        window->pending_invalid.clear();
    }
    if (idle && pacing_active.load())
        px_stop_frame_pacing();
}

void px_invalidate_rect(px_window_t* window, int left, int top, int right, int bottom) {
    if (!window)
        return;
    if (pacing_active.load()) {
        window->pending_invalid.push_back({double(left), double(top), double(right), double(bottom)});
        return;
    }
    const double scale = px_client_scale(window);
    add_damage(window, {px_pixel_round(left, scale), px_pixel_round(top, scale), px_pixel_round(right, scale),
                        px_pixel_round(bottom, scale)});
}
