// The git flow branch kinds, as the flow commands and their dialogs name them.
#pragma once

#include <cstdint>
#include <string_view>

namespace gitflow {

// 0 "master", 1 "develop", 2 "feature", 3 "bugfix", 4 "release", 5 "hotfix", 6 "support",
// 7 "other"; any other index gives the empty text.
std::string_view branch_kind_name(uint32_t index);

} // namespace gitflow
