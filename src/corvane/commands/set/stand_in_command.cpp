// Stand-ins answer no to every question.
#include "corvane/commands/set/stand_in_command.h"

// Each of the four questions gets a plain no, with arguments and context ignored, so the forms
// with and without context agree.
bool stand_in_command::is_enabled(const value&) const {
    return false;
}

bool stand_in_command::is_enabled_in_context(const value&, const context_variable_map&) const {
    return false;
}

bool stand_in_command::is_visible(const value&) const {
    return false;
}

bool stand_in_command::is_visible_in_context(const value&, const context_variable_map&) const {
    return false;
}
