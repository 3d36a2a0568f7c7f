// The commands the application offers every window, beside those of the repository tabs: tabs and
// windows, opening and cloning repositories, the recent list, preferences, leaving the program, and
// the generic ones that bindings, menus and links use with arguments (folders, URLs, files in an
// editor, the clipboard, the window size).
#pragma once

#include "ui/controls/commands/command.h"

#include <memory>
#include <vector>

class main_application;

// Appends the commands in their fixed order; the application keeps them and finds them by name.
void create_application_commands(main_application& app, std::vector<std::unique_ptr<command>>& list);
