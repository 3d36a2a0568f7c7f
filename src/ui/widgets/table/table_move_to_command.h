// The "move_to" command of tables: the line and file ends of text become the first and last row.
#pragma once

#include "ui/controls/commands/command.h"

class table_control;

// Main thread. Made by the table for itself; the table outlives its commands.
// Arguments: "to" is required; "bol", "hardbol" and "bof" select the first row, "eol", "hardeol" and
// "eof" the last. "extend" is accepted for the bindings text controls share, and has no effect.
class table_move_to_command : public command {
public:
    explicit table_move_to_command(table_control& table) : table_(table) {}

    const char* name() const override { return "move_to"; }
    using command::run;
    void run(const value& args) override;

private:
    table_control& table_;
};
