// The git flow branch kinds and settings, as the flow commands and their dialogs name them, and
// the settings read from and written to a repository's configuration.
#pragma once

#include "corvane/operations/commands/git_command.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ostrel {
class config;
}

namespace gitflow {

// 0 "master", 1 "develop", 2 "feature", 3 "bugfix", 4 "release", 5 "hotfix", 6 "support",
// 7 "other"; any other index gives the empty text.
std::string_view branch_kind_name(uint32_t index);

// The Git Flow settings of a repository, each under its "gitflow." key.
struct config {
    std::string master_branch;
    std::string develop_branch;
    std::string feature_prefix;
    std::string bugfix_prefix;
    std::string release_prefix;
    std::string hotfix_prefix;
    std::string support_prefix;
    std::string version_tag_prefix;
    std::string hooks_path;

    // The kind of a branch name, first match winning: the master branch 0, the develop branch 1,
    // then the feature, bugfix, release, hotfix and support prefixes (each only when not empty)
    // 2 to 6; anything else 7. Exact, case-sensitive comparisons.
    uint32_t branch_kind(std::string_view name) const;
    // The field of kinds 0 to 6: the whole branch name of master and develop, else the prefix;
    // empty for any other kind.
    const std::string& prefix(uint32_t kind) const;

    bool operator==(const config&) const = default;
};

// Each key's value at any level; empty where the key is not set.
config read_config(const ostrel::config& repository_config);
config default_config();
// Git Flow is set up: "gitflow.branch.master" holds a non-empty value.
bool is_configured(const ostrel::config& repository_config);
// One repository-scope config command per key to write, in the settings' order: every key when
// old has no master branch (a first set-up), else the keys whose value changed.
void write_config(const config& new_config, const config& old_config,
                  const std::function<void(git_command)>& sink);

} // namespace gitflow
