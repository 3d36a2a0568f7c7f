// The control-tree dump the window logs on a control+alt click: the controls under a point with
// their theme classes, attribute names, places in the window and every property that differs from
// its default. The application installs it as the window layer's control_tree_dumper.
#pragma once

#include <string>

#include "platform/geometry.h"

class control;

// The text of c and, one space deeper each, of its children whose bounds contain the point (left and
// top edges inclusive, right and bottom exclusive). point: in c's own coordinates; depth 0 for a
// window's root. Bits 1 to 63 of the attributes are listed, those the theme files do not name as
// "unknown"; properties whose name ends in ".texture" show the texture's path instead of its id.
std::string dump_control_tree(control& c, vec2 point, int depth);
