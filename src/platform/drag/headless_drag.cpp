/*
 * Plays drag and drop without a window system: the calls move a scripted drag over our windows
 * through one drop_session, and a settable peer function answers outgoing drags. Both directions
 * share one static state. The first drag_over begins the session, and leave or drop clears the
 * flag so that the next one begins afresh.
 */
#include "platform/drag/headless_drag.h"
#include "platform/drag/drop_effects.h"
#include "platform/drag/drop_session.h"
#include "platform/drag/received_drag_data.h"
#include "platform/px_drag_headless.h"
#include "platform/px_headless.h"
#include "platform/px_window.h"

namespace {

struct headless_drag_state {
    drop_session session;
    bool active = false;
    std::function<uint32_t(px_drag_drop_data&)> peer;
};

headless_drag_state& drag_state() {
    static headless_drag_state value;
    return value;
}

} // namespace

uint32_t px_headless_drag_over(px_window_t* window, vec2 position, const std::vector<std::string>& types,
                               uint32_t source_effects, uint32_t modifiers) {
    headless_drag_state& s = drag_state();
    // Types and effects count only on the first call of a drag; later calls just move it.
    if (!s.active)
        s.session.begin(types, source_effects);
    s.active = true;
    // The position comes in pixels and the session takes DIPs; without a window there is no scale
    // to convert by.
    const vec2 point = window ? px_pixel_to_dip(window, int(position.x), int(position.y)) : vec2{};
    return s.session.position(window, point, modifiers);
}

void px_headless_drag_leave() {
    drag_state().session.leave();
    drag_state().active = false;
}

uint32_t px_headless_drag_drop(const std::string& text, uint32_t modifiers) {
    headless_drag_state& s = drag_state();
    s.active = false;
    received_drag_data data(text, incoming_allowed_effects(s.session.source_effects(), modifiers));
    return s.session.drop(&data, modifiers);
}

void px_headless_set_drag_peer(std::function<uint32_t(px_drag_drop_data& data)> peer) {
    drag_state().peer = std::move(peer);
}

uint32_t run_headless_drag(px_drag_drop_data& data, uint32_t allowed) {
    if (!drag_state().peer)
        return px_drop_effect_none;
    return drag_state().peer(data) & allowed;
}
