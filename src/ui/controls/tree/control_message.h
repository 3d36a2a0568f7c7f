// The message record that dispatch_message hands to a control's operations, and the message kinds
// (their numbers are those the window layer's dispatchers and tests rely on).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "platform/geometry.h"
#include "ui/controls/commands/command.h"

class control;
class px_drag_drop_data;
class px_input_client;
struct context_rule;
struct px_event_t;

enum class message_kind : int32_t {
    event = 0,
    query_context = 1,
    begin_composition = 2,
    commit_composition = 3,
    cancel_composition = 4,
    has_tool_tip = 5,
    create_tool_tip = 6,
    accepted_drop_format = 7,
    drag_enter = 8,
    drag_over = 9,
    drag_leave = 10,
    drop = 11,
    drop_target = 12,
    mouse_enter = 13,
    mouse_hover = 14,
    mouse_exit = 15,
    run_command = 16,
    cursor_at = 17,
    input_client = 18,
};

// What a drag brings to the control under the pointer.
struct drag_data {
    // The format names the drag offers (accepted_drop_format, drag_enter, drag_over).
    const std::vector<std::string>* formats = nullptr;
    // A drag from outside: its data once it is dropped (drop); none while it moves.
    px_drag_drop_data* dropped = nullptr;
    // A drag inside the program: the dragged item (drop_target).
    SP<ref_counted> payload;
};

// Each kind reads the fields named beside it and writes its answer into the ones after "writes".
struct control_message {
    // event: the platform event. query_context: the context query.
    const px_event_t* event = nullptr;
    const context_rule* query = nullptr;
    // Where the pointer is, for every kind that asks about a point.
    vec2 position;
    // run_command: the command's name, JSON arguments and context.
    substring name;
    const value* arguments = nullptr;
    const context_variable_map* context = nullptr;
    // accepted_drop_format, drag_enter, drag_over, drop and drop_target: what the drag brings.
    drag_data drag;
    // create_tool_tip: the rectangle the tool tip is placed against, which the control may change.
    rect anchor;
    // accepted_drop_format, drag_enter and drag_over: the offered operations; drag_enter, drag_over
    // and drop write the chosen one.
    int32_t operation = 0;
    // drop_target: where in the dragged item the pointer holds it.
    vec2 offset;
    // accepted_drop_format writes the chosen format.
    std::string text_result;
    // drop_target writes the target that follows the rest of the drag.
    SP<ref_counted> drop_target_result;
    // has_tool_tip writes the tool-tip key of the spot (non-zero), create_tool_tip the content.
    uint64_t tool_tip_result = 0;
    SP<control> created_tool_tip;
    // cursor_at writes the cursor kind.
    int32_t cursor = 0;
    // input_client writes the client.
    px_input_client* client_result = nullptr;
};
