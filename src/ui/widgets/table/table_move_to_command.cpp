// Selecting a table's first or last row.
#include "ui/widgets/table/table_move_to_command.h"

#include <string>

#include "core/json/json_value.h"
#include "ui/widgets/table/table_control.h"

// Reads the "to" string and passes the choice to the table's data source, which owns the
// selection; a missing or non-string "to", or an unlisted word, leaves the selection alone.
void table_move_to_command::run(const value& args) {
    if (!args.is_object())
        return;
    const auto to = args.members().find("to");
    if (to == args.members().end() || !to->second.is_string())
        return;
    const std::string& where = to->second.string_value();
    if (where == "bol" || where == "hardbol" || where == "bof")
        table_.data_source().select_first();
    else if (where == "eol" || where == "hardeol" || where == "eof")
        table_.data_source().select_last();
}
