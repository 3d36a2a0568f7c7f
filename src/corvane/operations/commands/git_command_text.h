// The text of a git command as a shell would show it, for the command history and previews.
#pragma once

#include <string>

struct git_command;

// "git" and the command's arguments, each quoted so that a POSIX shell reads back the same word;
// the "-c" pairs and "--progress" the program adds are left out. Kinds that run no git process of
// their own give a title ("Stage Hunk") instead.
std::string format_git_command(const git_command& command);

// One argument quoted for a shell: bare when no character in it is special, in double quotes when
// its only special character is a blank, else in the $'...' form.
std::string quote_git_command_argument(const std::string& argument);
