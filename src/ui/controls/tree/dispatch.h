// Offering a message to a set of controls: those under a point, the focus chain, the hover path;
// and the context variables gathered along them. Main thread.
#pragma once

#include "platform/geometry.h"
#include "ui/controls/tree/control.h"

// Lays the root out, then offers the message to the controls under the point: preview from the
// root down, then dispatch from the deepest up. A control taken out of the tree by an earlier
// handler is skipped (the root never is). Answers the control that took it, or none.
control* dispatch_pointer_message(message_kind kind, control_message& message, control& root, vec2 point);
// Deepest first along the focus chain: preview only, dispatch only, or preview and then dispatch.
control* preview_focus_chain(message_kind kind, control_message& message, control& root);
control* dispatch_focus_chain(message_kind kind, control_message& message, control& root);
control* dispatch_focus_message(message_kind kind, control_message& message, control& root);
// Lays the root out, then follows one child per level: the frontmost visible one under the point
// whose hit test succeeds.
void hover_path(control& root, vec2 point, control_list& list);

// Both run the root's state pass first, so that the variables, which only read state, include what
// was still waiting for it.
// Each control of the focus chain adds its variables, from the root down.
context_variable_map context_of_focus_chain(control& root);
// Each control under the point adds its variables for that same point, parents first.
context_variable_map context_at_point(control& root, vec2 point);
