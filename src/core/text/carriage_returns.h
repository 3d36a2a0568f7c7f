// A process's output as a terminal would show it, with progress lines drawn over each other.
#pragma once

#include "core/text/substring.h"

#include <string>

// "\r\n" is a plain line feed; any other carriage return moves back to the start of the current
// line, and what follows overwrites that line in place (a shorter text leaves the old tail).
std::string apply_carriage_returns(substring text);
