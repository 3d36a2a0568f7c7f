// Runs one text through every reader of the CSS subset: tokens, values, declarations, a style sheet
// with its matching, colours (with the sheet's custom properties as variables) and colour modifiers.
// Shared by the seeded random test and the fuzz target; it only has to finish without a fault.
#pragma once

#include "core/text/substring.h"

void exercise_css(substring text);
