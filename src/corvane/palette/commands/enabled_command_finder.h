// The lookup that runs a command by name the way keys and menus do: along a window's focus chain,
// innermost control first, then the application's own commands. The application's menu delegate
// answers it; the "chain" command asks it.
#pragma once

#include "core/base/context_variables.h"
#include "core/text/substring.h"

class command;
class value;
struct px_window_t;

// An interface: the process-wide menu delegate implements it beside the platform's delegate.
class enabled_command_finder {
public:
    virtual ~enabled_command_finder() = default;
    // The first command of the name, from the window's focused control outwards and then the
    // application's, that is enabled for the arguments in the context; none otherwise.
    virtual command* find_enabled_command(substring name, const value& args,
                                          const context_variable_map& context, px_window_t* window) = 0;
};

// The process-wide menu delegate when it can find commands; none otherwise.
enabled_command_finder* process_command_finder();
