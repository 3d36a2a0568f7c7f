// The "move" command of tables: key bindings move the selection by lines or pages, or sideways in
// trees.
#pragma once

#include "ui/controls/commands/command.h"

class table_control;

// Main thread. Made by the table for itself; the table outlives its commands.
// Arguments: "by" ("lines", "pages", "characters", "subwords" or "subword_ends") and "forward" are
// required; "extend" (default false) extends the selection by lines and is handed to sideways moves.
class table_move_command : public command {
public:
    explicit table_move_command(table_control& table) : table_(table) {}

    const char* name() const override { return "move"; }
    using command::run;
    void run(const value& args) override;
    bool is_enabled(const value& args) const override;

private:
    void move_pages(bool forward);

    table_control& table_;
};
