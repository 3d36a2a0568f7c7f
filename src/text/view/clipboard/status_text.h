// The status texts of the clipboard and macro commands.
#pragma once

#include <cstdint>
#include <string>

// prefix, the count, a blank and the noun, plural unless the count is exactly 1.
std::string counted_text(const char* prefix, int64_t count, const char* noun);
void post_status(const std::string& text);
