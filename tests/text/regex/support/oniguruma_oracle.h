// Oniguruma compiling a pattern the way the syntax layer's fallback does: Ruby syntax, UTF-32LE,
// every group capturing.
#pragma once

#include <string>

// True when Oniguruma compiles the UTF-8 pattern; otherwise its message goes to error.
bool oniguruma_compiles(const std::string& pattern, std::string* error);

// Oniguruma's leftmost search of a UTF-8 text with a UTF-8 pattern (Ruby syntax, every group
// capturing): "start-end" in bytes, then "|start-end" or "|-" per group; "none" without a match,
// "error" when the pattern does not compile.
std::string oniguruma_search(const std::string& pattern, const std::string& text);
