// Oniguruma compiling a pattern the way the syntax layer's fallback does: Ruby syntax, UTF-32LE,
// every group capturing.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

// True when Oniguruma compiles the UTF-8 pattern; otherwise its message goes to error.
bool oniguruma_compiles(const std::string& pattern, std::string* error);

// Oniguruma's leftmost search of a UTF-8 text with a UTF-8 pattern (Ruby syntax, every group
// capturing): "start-end" in bytes, then "|start-end" or "|-" per group; "none" without a match,
// "error" when the pattern does not compile.
std::string oniguruma_search(const std::string& pattern, const std::string& text);

// The seed of the randomised comparisons with Oniguruma: CORVANE_REGEX_SEED when set (to replay a
// failure), else a fixed one.
inline uint32_t test_seed() {
    const char* text = std::getenv("CORVANE_REGEX_SEED");
    return text != nullptr ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 20261214u;
}
