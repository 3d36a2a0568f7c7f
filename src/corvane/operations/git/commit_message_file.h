// The message of a commit while git runs: a file in the repository's git directory, so that a
// message whose commit the program did not see end (the window was killed) is found again the next
// time the repository opens.
#pragma once

#include <optional>
#include <string>

// Every such file's name starts with it; the rest is made unique when it is written.
inline constexpr const char* commit_message_file_prefix = "corvane-message-";

// The newest message left in the git directory by a commit that did not see its git end, with
// every such file removed; nothing when there is none (or none can be read).
std::optional<std::string> take_left_commit_message(const std::string& git_dir);
