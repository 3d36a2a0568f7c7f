// The status text that describes a view's selection, such as "1 character selected".
#pragma once

#include <string>

class TextBufferView;

// Empty when every region is empty. One region: "N characters selected", with "L lines, " in front
// when it spans several lines. Several: "N characters selected in R regions". Characters are code
// points; a region ending at the start of a line does not count that line.
std::string selection_description(TextBufferView& view);
