// Which texts px_shell_open and px_open_file hand to the desktop. The texts come from outside (links
// in commit messages and pages), so only web and mail links and plain local files pass.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The argument for the desktop's opener, or none when the text is refused: an http, https or mailto
// URL (any case, no controls, no blank at either end) as it is; a file (an absolute path or a file URL) as
// its resolved path when it exists, is a regular file, is not executable and is no ".desktop" entry.
std::optional<std::string> shell_open_argument(std::string_view text);
// The same rule for files alone.
std::optional<std::string> open_file_argument(std::string_view path);
// The one log line of a refusal: at most 80 bytes, controls escaped.
std::string refusal_log_line(std::string_view text);
