// The size of a text control that shows all of its text at once and leaves scrolling to the
// scroll area around it (the blame and diff text controls).
#pragma once

#include "ui/controls/tree/control.h"

class skyline_text_control;

// With word wrap the text is laid out at the available width less the gutter; without it the
// natural width gets room for the caret (two "M" advances). Minimum, maximum and preferred are the
// same size.
measure_result whole_text_measure(skyline_text_control& text, vec2 available);
