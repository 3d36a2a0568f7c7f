/*
 * Waits for the end time, then queues the control's removal, holding a reference so that it lives
 * until then.
 */
#include "ui/controls/tree/remove_animation.h"

#include "core/concurrency/work_queue.h"
#include "platform/px_platform.h"
#include "ui/controls/tree/control.h"

bool remove_animation::advance(double time) {
    if (time < end_time_)
        return true;
    SP<control> held(&control_);
    px_main_queue.post([held]() {
        // Looked up when the task runs, as the control may have lost its parent meanwhile.
        if (control* parent = held->parent())
            parent->remove_child(held.get());
    });
    return false;
}
