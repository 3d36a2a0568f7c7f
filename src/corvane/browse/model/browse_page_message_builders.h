// Short ways to make the browse page messages that run git commands. Each consumes its arguments.
#pragma once

#include "corvane/browse/model/browse_page_message.h"

browse_page_message make_git_command_message(git_command command);
// Asks first; the confirmation runs the command as make_git_command_message would.
browse_page_message make_confirm_git_command_message(std::string message, std::string title,
                                                     std::string button_caption, git_command command);
