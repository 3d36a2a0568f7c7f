// Commit message cleanup: the comment lines of a typed message are removed as the repository's
// "core.commentchar" and "commit.cleanup" say; every other byte stays as typed.
#pragma once

#include "core/text/substring.h"

#include <string>

namespace ostrel {
class config;
}

// config may be null. reference is read only when "core.commentchar" is "auto": the comment
// character is then the first candidate that starts none of its lines.
std::string cleanup_commit_message(substring message, substring reference, const ostrel::config* config);
std::string cleanup_commit_message(substring message, const ostrel::config* config);
