// The native window's handler while it is being made, before its window exists: it drops events,
// paints nothing and refuses to close.
#pragma once

#include "platform/px_window_event_handler.h"

class dummy_px_window_event_handler final : public px_window_event_handler {
public:
    bool handle_event(px_event_t*) override { return false; }
    void paint(px_render_context*, const rect&, const rect*, int) override {}
    void layout() override {}
    void layout_frame() override {}
    bool query_owner() override { return false; }
    void close_request(std::function<void(bool)> reply) override { reply(false); }
    int cursor_at(vec2) override { return 0; }
    void drag_enter(px_drag_result& result, vec2, const std::vector<std::string>&, int) override {
        result = px_drag_result{};
    }
    void drag_over(px_drag_result& result, vec2, const std::vector<std::string>&, int) override {
        result = px_drag_result{};
    }
    void drag_leave() override {}
    int drop(vec2, px_drag_drop_data*) override { return 0; }
    void on_frame(double) override {}
    px_input_client* input_client() override { return nullptr; }
};
