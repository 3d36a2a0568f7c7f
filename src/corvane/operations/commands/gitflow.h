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

// "master", "develop", "feature", "bugfix", "release", "hotfix", "support", "other"; a value
// outside the kinds gives the empty text.
std::string_view branch_kind_name(gitflow_branch_kind kind);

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

    // The kind of a branch name, first match winning: the master branch, the develop branch,
    // then the feature, bugfix, release, hotfix and support prefixes (each only when not empty);
    // anything else `other`. Exact, case-sensitive comparisons.
    gitflow_branch_kind branch_kind(std::string_view name) const;
    // The field of a kind: the whole branch name of master and develop, else the prefix; empty
    // for `other` and any value outside the kinds.
    const std::string& prefix(gitflow_branch_kind kind) const;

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
