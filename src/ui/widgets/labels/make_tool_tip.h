// The one builder of tool tips: a container of class "tool_tip_control" with one label of class
// "tool_tip_label_control" per line, carrying the theme of the control that asked.
#pragma once

#include <string_view>

#include "ui/controls/tree/control.h"

class theme;

// None for an empty text; a one-line text gives a themed container, several lines a column with one
// label per non-empty line. The caller owns the tree.
SP<control> make_tool_tip(theme* t, std::string_view text);
