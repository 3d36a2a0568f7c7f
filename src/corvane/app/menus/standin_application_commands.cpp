// Stand-in until the application's command table lands.
#include "corvane/app/menus/standin_application_commands.h"

command* find_application_command(main_application&, substring) {
    return nullptr;
}
