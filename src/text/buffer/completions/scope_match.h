// Scoring a scope selector text against a scope path, for the text view's snippet and completion
// lookups, which reach the selectors only through this library.
#pragma once

#include "core/text/substring.h"

#include <cstdint>

// 0 when the selector does not match the path.
uint64_t score_selector_text(substring selector, substring scope_path);
