// Tabs turned into spaces the way typing into a buffer with translate_tabs_to_spaces does it.
#pragma once

#include "core/text/unicode.h"

#include <cstdint>
#include <string>

// column is where the first character lands. With tab stops a tab fills up to the next multiple
// of tab_size, without them it is always tab_size spaces.
std::u32string expand_tabs(u32_range characters, int64_t column, int32_t tab_size, bool use_tab_stops);
