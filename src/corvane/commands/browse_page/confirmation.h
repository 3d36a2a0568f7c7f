// Asking the user before a command changes something: a confirmation dialog posted to the page.
#pragma once

#include "corvane/browse/model/browse_page_message.h"

#include <functional>
#include <string>

// Posts a dialog with the text, the window title, a button of that caption and Cancel;
// on_confirm runs only for the button. The answer may come after the command that asked is gone,
// so on_confirm must hold copies of what it needs, never the command.
void post_confirmation(const browse_page_post& post, std::string message, std::string title,
                       std::string button_caption, std::function<void()> on_confirm);
