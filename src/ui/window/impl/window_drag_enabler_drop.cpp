// Drags from other programs and our other windows: the control under the point that accepts one of
// the offered types is the drop target, told when the drag enters, moves over, leaves and drops.
#include <utility>

#include "platform/px_window_event_handler.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/dispatch.h"
#include "ui/window/impl/window_drag_enabler.h"
#include "ui/window/impl/window_impl.h"

void window_drag_enabler::drag_enter(px_drag_result& result, vec2 point,
                                     const std::vector<std::string>& types, int allowed_effects) {
    drag_over(result, point, types, allowed_effects);
}

void window_drag_enabler::drag_over(px_drag_result& result, vec2 point, const std::vector<std::string>& types,
                                    int allowed_effects) {
    result = px_drag_result{};
    // One record: the format that the query chose stays in it for the answer.
    control_message message;
    message.position = point;
    message.drag.formats = &types;
    message.operation = allowed_effects;
    const SP<control> root = window_.get_root_control();
    const SP<control> target =
        root ? dispatch_pointer_message(message_kind::accepted_drop_format, message, *root, point) : nullptr;
    if (!(target == drop_target_)) {
        const SP<control> old = std::exchange(drop_target_, target);
        if (old) {
            control_message leave;
            old->dispatch_message(message_kind::drag_leave, leave);
        }
        if (target) {
            // Each message offers the whole set, whatever the one before answered.
            message.operation = allowed_effects;
            target->dispatch_message(message_kind::drag_enter, message);
        }
    }
    if (!drop_target_)
        return;
    message.operation = allowed_effects;
    if (!drop_target_->dispatch_message(message_kind::drag_over, message))
        return;
    result.text = message.text_result;
    result.effect = message.operation;
}

void window_drag_enabler::drag_leave() {
    const SP<control> old = std::exchange(drop_target_, nullptr);
    if (!old)
        return;
    control_message leave;
    old->dispatch_message(message_kind::drag_leave, leave);
}

int window_drag_enabler::drop(vec2 point, px_drag_drop_data* data) {
    const SP<control> target = std::exchange(drop_target_, nullptr);
    if (!target)
        return 0;
    control_message message;
    message.position = point;
    message.drag.dropped = data;
    target->dispatch_message(message_kind::drop, message);
    return message.operation;
}
