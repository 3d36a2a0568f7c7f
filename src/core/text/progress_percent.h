// Reads the percentage a progress line of git or another tool ends with.
#pragma once

#include "core/text/substring.h"

// The decimal digits just before the last '%' of the text. False when there is no '%', no digit
// right before it, or more digits than an int holds for sure (over 9).
bool parse_progress_percent(substring text, int& percent);
