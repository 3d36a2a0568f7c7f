// Reaching the command lookup of the process-wide menu delegate.
#include "corvane/palette/commands/enabled_command_finder.h"

#include "platform/menu/px_menu.h"

enabled_command_finder* process_command_finder() {
    return dynamic_cast<enabled_command_finder*>(px_default_menu_delegate());
}
