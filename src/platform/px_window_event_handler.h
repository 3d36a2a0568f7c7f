// The callbacks through which a native window reports to its owner (the window layer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/px_window_owner_queries.h"

struct px_event_t;
class px_render_context;
class px_drag_drop_data;
class px_input_client;

// What an OLE-style drag over a window would do: the accepting text and effect; empty text and
// effect 0 when nothing accepts.
struct px_drag_result {
    std::string text;
    int effect = 0;
};

// Implemented by the window layer. Main thread only. A listener interface: one receiver hears every
// notice of its window for the window's life.
class px_window_event_handler : public px_window_owner_queries {
public:
    virtual ~px_window_event_handler() = default;
    // One platform event; true when it was consumed.
    virtual bool handle_event(px_event_t* event) = 0;
    // Paints the dirty area. Rectangles are in window units (DIP).
    virtual void paint(px_render_context* context, const rect& dirty, const rect* dirty_rects, int count) = 0;
    // The state and layout passes.
    virtual void layout() = 0;
    // As layout, and marks the drag-tracking rectangles for collection; the loop calls it for every
    // window before painting, the window procedure after a resize.
    virtual void layout_frame() = 0;
    // The cursor kind to show at a point.
    virtual int cursor_at(vec2 point) = 0;
    virtual void drag_enter(px_drag_result& result, vec2 point, const std::vector<std::string>& types,
                            int allowed_effects) = 0;
    virtual void drag_over(px_drag_result& result, vec2 point, const std::vector<std::string>& types,
                           int allowed_effects) = 0;
    virtual void drag_leave() = 0;
    virtual int drop(vec2 point, px_drag_drop_data* data) = 0;
    // A frame tick (seconds of tick_count_seconds).
    virtual void on_frame(double time) = 0;
    virtual px_input_client* input_client() = 0;
};
