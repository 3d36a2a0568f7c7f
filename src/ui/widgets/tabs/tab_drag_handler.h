// The tracker of a left press on a tab: a move beyond three pixels asks the tab set to drag it.
#pragma once

#include <cstdint>

#include "platform/geometry.h"
#include "ui/controls/tree/drag_handler.h"

class tab_owner;

// Main thread. The owner must outlive the tracking (the tab set ends it before it goes).
class tab_drag_handler : public drag_handler {
public:
    // press: window coordinates; offset: the press relative to the tab's origin.
    tab_drag_handler(tab_owner& owner, int32_t index, vec2 press, vec2 offset);

    drag_answer pointer_event(const px_event_t& event) override;

private:
    tab_owner& owner_;
    int32_t index_;
    vec2 press_;
    vec2 offset_;
};
