// The two ends of a drag inside the program (a tab carried within its strip or to another window):
// the control the item comes from and the target that follows the pointer once found.
#pragma once

#include "core/memory/ref_counted.h"
#include "platform/geometry.h"

class control;

// Main thread. Implemented by the control the drag starts from; exactly one of the three endings
// reaches it.
class internal_drag_drop_source {
public:
    // A target took the item: the source gives it up.
    virtual void drag_accepted() = 0;
    // The drag ended without a drop: the source puts the item back.
    virtual void drag_cancelled() = 0;
    // Released where no target took it; point: screen position of the item's origin.
    virtual void drop_outside(vec2 point, ref_counted* payload) = 0;
    // What the drag holds on to so that the source lives until the drag is over.
    virtual ref_counted& drag_source_object() = 0;

protected:
    ~internal_drag_drop_source() = default;
};

// Main thread. Answered by a control to the drop_target message; the drag holds it while the pointer
// stays near the target's control. Points are in the target's window.
class internal_drag_drop_target : public ref_counted {
public:
    virtual void drag_moved(vec2 point) = 0;
    virtual void dropped(vec2 point, ref_counted* payload) = 0;
    // The drag left the target (or ended without reaching it); source: where it came from.
    virtual void drag_left(internal_drag_drop_source* source) = 0;
    // The window's animation tick while the target holds the drag.
    virtual void advance(double seconds) = 0;
    virtual control* target_control() = 0;

protected:
    ~internal_drag_drop_target() override = default;
};
