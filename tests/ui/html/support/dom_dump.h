// Text forms of a parsed or styled document for golden comparisons.
#pragma once

#include "ui/html/dom/document.h"

#include <string>

namespace zarirevu {

// One line per node, two spaces per level: an element as its tag and attributes (name="value"), a
// text as its quoted text with control bytes escaped.
std::string dump_dom(const document& doc);
// One line per element: its tag and the computed fields that differ from a new element's.
std::string dump_styles(const document& doc);
// The deepest level of the tree (the root is 0), without recursion.
int tree_depth(const document& doc);

} // namespace zarirevu
