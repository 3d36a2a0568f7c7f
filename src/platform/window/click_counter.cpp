// Click counting.
#include "platform/window/click_counter.h"

#include "platform/px_event.h"

namespace {

bool close_enough(vec2 a, vec2 b, double distance) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy < distance * distance;
}

bool within_time(uint32_t earlier, uint32_t later, uint32_t limit) {
    const int32_t elapsed = static_cast<int32_t>(later - earlier);
    return elapsed >= 0 && static_cast<uint32_t>(elapsed) < limit;
}

} // namespace

int32_t count_click(click_state& state, int32_t button, uint32_t time, vec2 position,
                    uint32_t double_click_time, double double_click_distance) {
    const bool triple_pending = state.triple_pending;
    state.triple_pending = false;
    if (button == px_button_left && triple_pending &&
        within_time(static_cast<uint32_t>(state.triple_deadline) - double_click_time, time,
                    double_click_time) &&
        close_enough(position, state.double_click_position, double_click_distance)) {
        // The press after a double click starts a new pair, as a plain press does.
        state.last_pending = true;
        state.last_button = button;
        state.last_time = time;
        state.last_position = position;
        return 3;
    }
    if (state.last_pending && state.last_button == button &&
        within_time(state.last_time, time, double_click_time) &&
        close_enough(position, state.last_position, double_click_distance)) {
        state.last_pending = false;
        if (button != px_button_left) {
            // Only the left button counts double clicks; the second press of another button is a
            // press like any other, never dropped.
            return 1;
        }
        state.triple_pending = true;
        state.triple_deadline = static_cast<int32_t>(time + double_click_time);
        state.double_click_position = position;
        return 2;
    }
    state.last_pending = true;
    state.last_button = button;
    state.last_time = time;
    state.last_position = position;
    return 1;
}
