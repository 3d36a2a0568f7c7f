// The callbacks a table's owner implements; every one is optional in effect.
#pragma once

#include <cstdint>

#include "platform/px_event.h"

// A listener interface: the table reports several related events to one receiver.
class table_control_handler {
public:
    virtual ~table_control_handler() = default;
    virtual void selection_changed() {}
    virtual bool row_mouse_event(int32_t /*index*/, const px_mouse_button_event_t&) { return false; }
    virtual bool handler_handle_event(const px_event_t&) { return false; }
    // The first visible row and the number of row slots less one.
    virtual void visible_rows_changed(int32_t /*first_visible_row*/, int32_t /*last_slot*/) {}
    // -1 when the pointer left the row.
    virtual void row_hovered(int32_t /*index*/) {}
};
