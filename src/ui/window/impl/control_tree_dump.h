// The text that follows "control tree at: " in the log: the controls under a point with their
// classes, positions and changed properties. Writing it needs the theme's attribute and texture
// names, so the library that knows them installs the writer.
#pragma once

#include <string>

#include "platform/geometry.h"

class control;

// point: in the control's own coordinates; depth 0 for a window's root.
// A plain function: a process-wide hook slot with no state of its own.
using control_tree_dumper = std::string (*)(control& c, vec2 point, int depth);

// Without a writer the log says only where the click was.
void set_control_tree_dumper(control_tree_dumper dumper);
control_tree_dumper installed_control_tree_dumper();
