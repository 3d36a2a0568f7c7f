// A command run without an argument it needs (from a menu entry or a binding that names only the
// command) asks for it in the command palette instead of running git with an empty value.
#pragma once

#include "corvane/browse/model/browse_page_message.h"

class input_command;

// Opens the palette on the command named `name` with args and context, so that its steps ask for
// what args lack. It opens only when `input` offers a first step and that step has something to
// enter (a free-text step, or a list with rows): otherwise the palette would run the command again
// at once without the user, and nothing is posted. Answers whether the palette was opened.
bool ask_for_missing_arguments(const browse_page_post& post, input_command& input, const char* name,
                               const value& args, const context_variable_map& context);
