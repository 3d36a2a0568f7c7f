// Natural name ordering (release-9 before release-10) and lookup in git's tree order.
#pragma once

#include "core/text/substring.h"

#include <vector>

struct atom;

// -1, 0 or 1. Digit runs compare by value; a run that starts with '0' on either side compares
// digit by digit, so a01 sorts before a1 and a001 before a01.
int natural_compare(substring a, substring b);

namespace ostrel {

// Whether path is one of the paths of a list sorted in git's tree order (a path compares as if
// followed by '/', so a folder sorts directly before its contents).
bool sorted_paths_contain(const std::vector<const atom*>& sorted_paths, substring path);

} // namespace ostrel
