// Handing things to the desktop: opening links and files with the desktop's handler, showing a file
// in the file manager, and the user's desktop folder. Main thread.
#pragma once

#include <string>
#include <string_view>

// Opens an http, https or mailto URL, or an existing local file (a path or a file URL) that is
// neither executable nor a desktop entry, with the desktop's handler. Anything else is refused with
// one log line. The text comes from outside: it never reaches a shell and is passed as one argument.
void px_shell_open(std::string_view text);
// Opens a local file with the same rule for files.
void px_open_file(std::string_view path);
// Shows the folder in the file manager, with the file selected when one is given.
void px_reveal_in_folder(std::string_view folder, std::string_view file);
// The user's desktop folder; empty when none can be found.
std::string px_desktop_directory();
