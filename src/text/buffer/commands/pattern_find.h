// Finding every match of a regular expression inside ranges of a buffer's text, with the program's
// own regex engine, one range's characters at a time.
#pragma once

#include "text/buffer/regions/region_set.h"

#include <string>

class TextBuffer;

// Appends to out every non-overlapping match inside each range (ranges in text order); line
// anchors see each range's ends as text ends. False, with nothing added, for a pattern that does
// not compile or a search that gives up.
bool find_pattern_in_ranges(TextBuffer& buffer, const std::string& pattern, const region_set& ranges,
                            region_set& out);
