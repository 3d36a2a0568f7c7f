// The message record that dispatch_message hands to a control's operations, and the message kinds.
// Each kind reads some fields and writes its answer into others.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "platform/geometry.h"
#include "ui/controls/commands/command.h"

class control;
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

struct control_message {
    // Kind 0: the platform event. Kind 1: the context query.
    const px_event_t* event = nullptr;
    const context_rule* query = nullptr;
    vec2 position;
    // Kind 16: the command's name, JSON arguments and context.
    substring name;
    const value* arguments = nullptr;
    const context_variable_map* context = nullptr;
    // Kind 6: the window's data; kind 7: the offered format names (std::vector<std::string>);
    // kinds 8 to 12: the drag data; kind 17: where the cursor number goes (int32_t).
    void* data = nullptr;
    // Kinds 7 to 9: the offered operations; kinds 8, 9 and 11 write their answer here.
    int32_t operation = 0;
    vec2 offset;
    std::string text_result;
    void* target_result = nullptr;
    bool tool_tip_result = false;
    SP<control> created_tool_tip;
    px_input_client* client_result = nullptr;
};
