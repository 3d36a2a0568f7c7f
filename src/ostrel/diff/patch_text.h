// The unified patch between two whole versions of one file, as git's apply command reads it.
#pragma once

#include "core/text/substring.h"

#include <string>

namespace ostrel {

// "--- a/old" and "+++ b/new" headers (/dev/null for a side whose path and text are both empty),
// then the hunks with 3 lines of context, changes up to 9 unchanged lines apart sharing a hunk.
// Paths are written as they are. Empty when the texts are equal: there is nothing to apply.
std::string build_patch(substring old_path, substring new_path, substring old_text, substring new_text);

} // namespace ostrel
