// Reads the XML text of a property list into a plist_value.
#pragma once

#include "core/text/substring.h"
#include "text/syntax/values/plist_value.h"

#include <cstddef>

namespace rapidxml {
template <class Ch>
class xml_node;
}

// Deeper values are refused, so neither the reader nor the conversion can run out of stack.
inline constexpr int plist_max_depth = 256;

// Parses the NUL-terminated text in place; the path only names the file in messages. Throws
// ParseException.
void parse_plist_xml(substring path, char* text, plist_value& out, plist_document& document);
void plist_from_xml(const rapidxml::xml_node<char>* element, plist_value& out, plist_document& document,
                    int depth = 0);
// The text of all the element's text and CDATA children joined, or its first child's own first
// child's text; null when the element has no child.
const char* xml_element_text(const rapidxml::xml_node<char>* element, plist_document& document);
size_t count_byte(const char* begin, const char* end, char byte);
