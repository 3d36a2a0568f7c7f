// Shared by the platform tests: a headless platform on a manual clock, a window handler that
// records what it is told, and a log capture.
#pragma once

#include "support/log_capture.h"

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/log.h"
#include "core/concurrency/clock.h"
#include "platform/px_event.h"
#include "platform/px_headless.h"
#include "platform/px_paint_hooks.h"
#include "platform/px_platform.h"
#include "platform/px_timeouts.h"
#include "platform/px_window.h"
#include "platform/px_window_event_handler.h"

// One line per call, in the order the handler heard them.
struct handler_log {
    std::vector<std::string> lines;
    std::vector<px_event_t> events;
    int paints = 0;
    int layouts = 0;
    int layout_frames = 0;
    int frames = 0;
    int destroyed = 0;
    std::vector<std::vector<rect>> painted_rects;

    std::vector<px_event_t> of_kind(int32_t kind) const {
        std::vector<px_event_t> found;
        for (const px_event_t& e : events) {
            if (e.kind == kind)
                found.push_back(e);
        }
        return found;
    }
    void clear() {
        lines.clear();
        events.clear();
    }
};

// Records every call into a log that outlives it (the window deletes its handler).
class recording_handler : public px_window_event_handler {
public:
    explicit recording_handler(handler_log& log) : log_(log) {}
    ~recording_handler() override { log_.lines.push_back("deleted"); }

    // What handle_event answers for key events (consumed or not).
    bool consume_keys = false;
    // The reply a close request gets at once; without it the request waits for reply_later.
    bool reply_to_close = true;
    bool close_answer = true;
    std::function<void(bool)> pending_reply;
    std::function<void(px_event_t&)> on_event;

    bool handle_event(px_event_t* event) override {
        log_.events.push_back(*event);
        std::ostringstream line;
        line << "event " << event->kind;
        log_.lines.push_back(line.str());
        if (event->kind == px_event_destroyed)
            ++log_.destroyed;
        if (on_event)
            on_event(*event);
        return event->kind == px_event_key && consume_keys;
    }
    void paint(px_render_context*, const rect&, const rect* dirty, int count) override {
        ++log_.paints;
        log_.painted_rects.emplace_back(dirty, dirty + count);
        log_.lines.push_back("paint");
    }
    void layout() override { ++log_.layouts; }
    void layout_frame() override { ++log_.layout_frames; }
    bool query_owner() override { return true; }
    void close_request(std::function<void(bool)> reply) override {
        log_.lines.push_back("close_request");
        if (reply_to_close)
            reply(close_answer);
        else
            pending_reply = std::move(reply);
    }
    int cursor_at(vec2) override { return 0; }
    void drag_enter(px_drag_result&, vec2, const std::vector<std::string>&, int) override {}
    void drag_over(px_drag_result&, vec2, const std::vector<std::string>&, int) override {}
    void drag_leave() override {}
    int drop(vec2, px_drag_drop_data*) override { return 0; }
    void on_frame(double) override {
        ++log_.frames;
        log_.lines.push_back("frame");
    }
    px_input_client* input_client() override { return nullptr; }

private:
    handler_log& log_;
};

using test_support::log_capture;

// A render context stand-in: the hooks hand this address to the handler's paint, which never
// touches it.
inline int fake_render_context_storage;
inline px_render_context_ptr fake_render_context() {
    return px_render_context_ptr(reinterpret_cast<px_render_context*>(&fake_render_context_storage));
}

// The headless platform on a manual clock, set up and torn down around each test.
class headless_platform : public ::testing::Test {
protected:
    void SetUp() override { start(px_headless_config{}); }
    void TearDown() override { stop(); }

    void start(const px_headless_config& config) {
        stop();
        // Whatever an earlier test left running (one that failed half-way) goes first.
        px_shutdown();
        setenv("CORVANE_PLATFORM", "headless", 1);
        px_headless_configure(config);
        px_set_tick_clock(&clock);
        ASSERT_TRUE(px_init("Corvane", "com.corvane"));
        ASSERT_TRUE(px_headless_active());
        px_paint_hooks hooks;
        hooks.create_raster_context = [](const px_raster_target&, const rect&, double, int) {
            return fake_render_context();
        };
        px_set_paint_hooks(hooks);
        started_ = true;
    }

    void stop() {
        if (!started_)
            return;
        px_shutdown();
        px_set_paint_hooks(px_paint_hooks{});
        px_set_tick_clock(nullptr);
        started_ = false;
    }

    // Runs the loop until nothing is left; false when the loop ended.
    bool pump(int* exit_code = nullptr) { return px_pump_message_loop(0, exit_code); }

    px_window_t* open_window(handler_log& log, double width = 200, double height = 100,
                             rgba8 background = rgba8{0xFF336699}, uint32_t flags = 0,
                             px_window_t* parent = nullptr, recording_handler** handler = nullptr) {
        auto h = std::make_unique<recording_handler>(log);
        if (handler)
            *handler = h.get();
        px_window_t* window =
            px_create_window(std::move(h), parent, width, height, "test", background, flags);
        if (!window && handler)
            *handler = nullptr;
        return window;
    }

    // A log that outlives the test body: windows still open tell their handlers at tear-down.
    handler_log& new_log() { return logs_.emplace_back(); }

    manual_tick_clock clock{100000};

private:
    bool started_ = false;
    std::deque<handler_log> logs_;
};
