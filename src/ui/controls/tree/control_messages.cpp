// The control's message operations: which operation each message kind calls and what it writes
// back, the base context query, and the lists of controls under a point, on the focus chain and
// able to take the focus.
#include <vector>

#include "core/json/json_value.h"
#include "platform/window/key_binding.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/control_message.h"

// Only an event can be previewed; another kind, or an event message with a null event, gives
// false.
bool control::preview_message(message_kind kind, control_message& message) {
    return kind == message_kind::event && message.event && preview_event(*message.event);
}

// The result says whether the control took the message. Kinds that write an answer derive it from
// that answer: a zero key or operation, an empty format or a null object counts as not handled.
bool control::dispatch_message(message_kind kind, control_message& m) {
    switch (kind) {
    case message_kind::event:
        return m.event && handle_event(*m.event);
    case message_kind::query_context:
        return m.query && query_context(*m.query);
    case message_kind::begin_composition:
        return begin_composition(m);
    case message_kind::commit_composition:
        return commit_composition(m);
    case message_kind::cancel_composition:
        return cancel_composition(m);
    case message_kind::has_tool_tip:
        m.tool_tip_result = tool_tip_key(m.position);
        return m.tool_tip_result != 0;
    case message_kind::create_tool_tip:
        m.created_tool_tip = create_tool_tip(m.position, m.anchor);
        return m.created_tool_tip != nullptr;
    case message_kind::accepted_drop_format: {
        // Stands in for a missing format list, so the operation can take its list by reference.
        static const std::vector<std::string> none;
        m.text_result =
            accepted_drop_format(m.position, m.drag.formats ? *m.drag.formats : none, m.operation);
        return !m.text_result.empty();
    }
    case message_kind::drag_enter:
        // The field goes in as the offered operations and comes back as the chosen one, so a
        // sender reusing the message must fill in the offer again.
        m.operation = drag_enter(m.position, m.drag, m.operation);
        return m.operation != 0;
    case message_kind::drag_over:
        m.operation = drag_over(m.position, m.drag, m.operation);
        return m.operation != 0;
    case message_kind::drag_leave:
        drag_leave();
        return true;
    case message_kind::drop:
        // Unlike the drag kinds above, the offer in the operation field is not passed on here,
        // only overwritten.
        m.operation = drop(m.position, m.drag);
        return m.operation != 0;
    case message_kind::drop_target:
        m.drop_target_result = drop_target(m.position, m.drag, m.offset);
        return m.drop_target_result != nullptr;
    case message_kind::mouse_enter:
        return mouse_enter();
    case message_kind::mouse_hover:
        return mouse_hover(m.position);
    case message_kind::mouse_exit:
        return mouse_exit();
    case message_kind::run_command: {
        static const value no_arguments;
        static const context_variable_map no_context;
        return run_command(m.name, m.arguments ? *m.arguments : no_arguments,
                           m.context ? *m.context : no_context);
    }
    case message_kind::cursor_at:
        return cursor_at(m.position, m.cursor);
    case message_kind::input_client:
        m.client_result = input_client();
        return m.client_result != nullptr;
    }
    return false;
}

bool control::query_context(const context_rule& query) {
    if (query.key != "control" || !query.operand.is_string())
        return false;
    // The class name is compared for equality first; context_operator_holds then turns that
    // outcome into the answer for the query's operator.
    return context_operator_holds(query.op, query.operand.string_value() == class_name());
}

SP<control> control::create_tool_tip(vec2, rect&) {
    return nullptr;
}

// The list runs from this control inwards and ends at the first one without a focused child.
void control::append_self_and_focus_chain(control_list& list) {
    list.emplace_back(this);
    if (control* child = focused_child())
        child->append_self_and_focus_chain(list);
}

// The point is in this control's own coordinates, and the caller has already tested it against
// this control. Each parent comes before its descendants, and later siblings come before earlier
// ones; overlapping siblings are all listed.
void control::controls_at_point(vec2 point, control_list& list) {
    if (!visible())
        return;
    list.emplace_back(this);
    // Layout is brought up to date before the children's bounds are read below.
    update_layout();
    for (control* child = last_child(); child; child = child->prev_sibling()) {
        if (!child->bounds().contains(point))
            continue;
        // Moves the point into the child's coordinates: (30, 25) over a child whose bounds start
        // at (10, 20) becomes (20, 5).
        vec2 inner{point.x - child->bounds().x0, point.y - child->bounds().y0};
        if (child->hit_test(inner))
            child->controls_at_point(inner, list);
    }
}

// Lists descendants in child order, never this control itself. A focusable child is taken whole:
// the search does not go on inside it.
void control::collect_focusable(control_list& list) {
    for (control* child = first_child(); child; child = child->next_sibling()) {
        if (child->is_focusable())
            list.emplace_back(child);
        else
            child->collect_focusable(list);
    }
}
