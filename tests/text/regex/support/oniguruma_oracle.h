// Oniguruma compiling a pattern the way the syntax layer's fallback does: Ruby syntax, UTF-32LE,
// every group capturing.
#pragma once

#include <string>

// True when Oniguruma compiles the UTF-8 pattern; otherwise its message goes to error.
bool oniguruma_compiles(const std::string& pattern, std::string* error);
