// Character references: "#65", "#x1F600" and the named ones.
#pragma once

#include "core/text/substring.h"

class memory_arena;

namespace zarirevu {

// text: what follows the "&", its terminator (";" or a blank) included. The replacement as a
// NUL-terminated text (numeric ones copied into arena, named ones from the static table), or null.
const char* decode_character_reference(memory_arena& arena, substring text);
// The table's text for a name without "&" and terminator (case-sensitive), or null.
const char* find_named_reference(substring name);

} // namespace zarirevu
