// The git flow branch kind names.
#include "corvane/operations/commands/gitflow.h"

namespace gitflow {

std::string_view branch_kind_name(uint32_t index) {
    static constexpr std::string_view names[] = {"master",  "develop", "feature", "bugfix",
                                                 "release", "hotfix",  "support", "other"};
    return index < std::size(names) ? names[index] : std::string_view();
}

} // namespace gitflow
