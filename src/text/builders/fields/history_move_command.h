// The "move" command of a history input's container: Up and Down step through the remembered
// entries while the caret stands on the field's first or last line, and move the caret otherwise.
#pragma once

#include "ui/controls/commands/command.h"

#include <memory>
#include <vector>

class skyline_text_control;
class value;

// Reads {"by": "lines", "forward": bool}, the arguments of the line-moving keys; false for anything
// else.
bool read_line_move_args(const value& args, bool& forward);

// What the command asks of the container it belongs to.
class history_command_listener {
public:
    virtual ~history_command_listener() = default;
    virtual void previous_entry() = 0;
    virtual void next_entry() = 0;
    // Null while the container holds no text field.
    virtual skyline_text_control* text_control() = 0;
};

// Main thread. Arguments: {"by": "lines", "forward": bool}.
class history_move_command : public command {
public:
    // Not owned; the listener's container owns the command.
    explicit history_move_command(history_command_listener* listener) : listener_(listener) {}

    const char* name() const override { return "move"; }
    // Only with a single caret on the first line (back) or the last line (forward).
    bool is_enabled(const value& args) const override;
    // Does not test the caret again: the key bindings rely on is_enabled.
    void run(const value& args) override;

private:
    history_command_listener* listener_;
};

void make_history_move_command(history_command_listener* listener,
                               std::vector<std::unique_ptr<command>>& list);
