// Touch frames: each frame of touching pointers becomes one touch event, with a contact table that
// remembers where every contact started.
#include <algorithm>

#include "platform/px_event.h"
#include "platform/px_input.h"
#include "platform/px_window_event_handler.h"
#include "platform/registry/window_registry.h"
#include "platform/state/window_record.h"

namespace {

using contact_table = std::vector<std::pair<uint32_t, vec2>>;

contact_table::iterator find_contact(contact_table& table, uint32_t id) {
    return std::find_if(table.begin(), table.end(), [id](const auto& entry) { return entry.first == id; });
}

} // namespace

bool px_touch_frame(px_window_t* window, uint32_t, const px_touch_frame_info& frame) {
    if (!px_window_alive(window))
        return true;
    // One message arrives per pointer of a frame: the first delivers the whole frame.
    if (window->last_touch_frame_id == frame.frame_id)
        return true;
    window->last_touch_frame_id = frame.frame_id;
    const double scale = px_client_scale(window);
    px_event_t event(px_event_touch, window);
    uint32_t count = 0;
    bool consumed = true;
    contact_table& contacts = window->contacts;
    for (const px_touch_pointer& pointer : frame.pointers) {
        if (pointer.pen) {
            consumed = false;
            break;
        }
        const vec2 position{(pointer.screen.x - window->client_x) / scale,
                            (pointer.screen.y - window->client_y) / scale};
        uint8_t flags = 0;
        if (pointer.flags & px_pointer_flag_new) {
            flags |= px_contact_new;
            if (auto found = find_contact(contacts, pointer.pointer_id); found != contacts.end())
                found->second = position;
            else
                contacts.emplace_back(pointer.pointer_id, position);
        }
        const auto found = find_contact(contacts, pointer.pointer_id);
        const vec2 start = found != contacts.end() ? found->second : vec2{};
        if (pointer.flags & px_pointer_flag_up) {
            flags |= px_contact_lifted;
            if (found != contacts.end())
                contacts.erase(found);
        }
        if (pointer.flags & px_pointer_flag_primary)
            flags |= px_contact_primary;
        // The event holds eight contacts; the table still follows the others.
        if (count < std::size(event.touch.contacts))
            event.touch.contacts[count++] = {position, start, pointer.pointer_id, flags};
    }
    event.touch.count = count;
    if (window->handler)
        window->handler->handle_event(&event);
    return consumed;
}
