// Guessing how a text is indented: tabs or spaces, and how many spaces make one level.
#pragma once

#include <cstdint>
#include <optional>

#include "core/text/substring.h"

// Answers false, leaving both outputs untouched, when no line of text is indented. Otherwise writes
// use_tabs, and width when some width from 2 to 8 got a vote or a width hint is given (with neither,
// width keeps what the caller preset). The hints are the caller's preferences: they win ties and
// weak evidence.
bool guess_indentation(substring text, bool& use_tabs, uint32_t& width, std::optional<bool> hint_use_tabs,
                       std::optional<uint32_t> hint_width);
