// Stepping through a history input's entries with the line-moving keys.
#include "text/builders/fields/history_move_command.h"

#include "core/json/json_value.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/skyline_text_control.h"

// Lets the line-moving keys step through a history when the caret has no further line to go to.
// is_enabled and run read their arguments through the same function, so they accept the same ones;
// is_enabled then looks at the caret, and run only passes the direction to the listener.
bool read_line_move_args(const value& args, bool& forward) {
    if (!args.is_object())
        return false;
    const value::object& members = args.members();
    auto by = members.find("by");
    auto direction = members.find("forward");
    if (by == members.end() || !by->second.is_string() || by->second.string_value() != "lines")
        return false;
    if (direction == members.end() || !direction->second.is_boolean())
        return false;
    // Written only once every check has passed, so a false result leaves forward untouched.
    forward = direction->second.boolean_value();
    return true;
}

bool history_move_command::is_enabled(const value& args) const {
    bool forward = false;
    if (!read_line_move_args(args, forward))
        return false;
    skyline_text_control* field = listener_->text_control();
    if (!field)
        return false;
    TextBufferView& view = field->view();
    const region_set& carets = view.selection()->regions();
    // The count is tested first, so index 0 exists. Equal ends mean a bare caret; selected text
    // leaves the key to the field.
    if (carets.size() != 1 || carets[0].a != carets[0].b)
        return false;
    TextBuffer& buffer = view.buffer();
    int32_t caret_row = 0;
    int32_t column = 0;
    buffer.row_col(carets[0].b, caret_row, column);
    if (!forward)
        return caret_row == 0;
    // The end of the text gives the last row. With three lines, back is enabled on row 0 and
    // forward on row 2; with a single line, both are enabled.
    int32_t last_row = 0;
    buffer.row_col(buffer.size(), last_row, column);
    return caret_row >= last_row;
}

void history_move_command::run(const value& args) {
    bool forward = false;
    if (!read_line_move_args(args, forward))
        return;
    if (forward)
        listener_->next_entry();
    else
        listener_->previous_entry();
}

void make_history_move_command(history_command_listener* listener,
                               std::vector<std::unique_ptr<command>>& list) {
    list.push_back(std::make_unique<history_move_command>(listener));
}
