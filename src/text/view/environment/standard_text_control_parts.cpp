// Joining the command table and the inline diff phantoms into the record text controls take.
#include "text/view/environment/standard_text_control_parts.h"

#include "text/view/commands/text_command_table.h"
#include "text/view/control/text_control_parts.h"
#include "text/view/inline_diff/inline_diff_phantom.h"

const text_control_parts& standard_text_control_parts() {
    static const text_control_parts parts{&append_text_commands, &install_inline_diff_factory};
    return parts;
}
