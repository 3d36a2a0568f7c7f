// The target side of one incoming drag: turns the window system's drag messages into the window
// handler's drag_enter, drag_over, drag_leave and drop, and answers the effect to report. Shared by
// the X11 and headless backends. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"

struct px_window_t;
class px_drag_drop_data;

class drop_session {
public:
    // A drag offering these type names, with the effects its source allows, came in.
    void begin(std::vector<std::string> types, uint32_t source_effects);
    // The source changed the effects it allows.
    void set_source_effects(uint32_t effects) { source_effects_ = effects; }
    // The pointer is at a point (client DIP) of a window with these keys held: the first position
    // over a window enters it. Answers the effect to report (px_drop_effect_).
    uint32_t position(px_window_t* window, vec2 point, uint32_t modifiers);
    // The drag left, or the drag ended without a drop.
    void leave();
    // The data was dropped at the last position. Answers the effect to report: none when nothing
    // accepted it. The session is over afterwards.
    uint32_t drop(px_drag_drop_data* data, uint32_t modifiers);

    // The window entered last (none when none is, or it went away), and the last point there.
    px_window_t* window() const;
    vec2 point() const { return point_; }
    uint32_t source_effects() const { return source_effects_; }

private:
    void reset();

    std::vector<std::string> types_;
    uint32_t source_effects_ = 0;
    px_window_t* window_ = nullptr;
    uint64_t serial_ = 0;
    vec2 point_;
    // The effect set the window's handler chose last.
    uint32_t last_effect_ = 0;
    // The effect the last position reported.
    uint32_t last_reported_ = 0;
};
