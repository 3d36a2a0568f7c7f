// Small element trees for matching tests, built the way the parser builds them: atoms of one
// document's table and append_child.
#pragma once

#include "ui/html/dom/document.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace zarirevu {

// Appends an element with these attributes (name, value) to parent (the document's root when parent
// is null and the document has none yet). Attribute values are copied into the document's arena.
element_node* add_element(document& doc, element_node* parent, const std::string& tag,
                          std::initializer_list<std::pair<std::string, std::string>> attributes = {});

} // namespace zarirevu
