// The git flow branch kind names and the settings kept under "gitflow." in the configuration.
#include "corvane/operations/commands/gitflow.h"

#include "ostrel/config/config.h"

#include <array>
#include <utility>

namespace gitflow {

namespace {

using field = std::string config::*;

// Pairs a configuration key with the member that holds its value, so read_config and write_config
// share one table and cannot disagree on a key.
struct keyed_field {
    const char* key;
    field member;
};

// Rows that belong to no branch kind stay at the end: a row inserted before support would shift
// the later ones, and prefix() would return the wrong member.
constexpr std::array<keyed_field, 9> fields{{
    {"gitflow.branch.master", &config::master_branch},
    {"gitflow.branch.develop", &config::develop_branch},
    {"gitflow.prefix.feature", &config::feature_prefix},
    {"gitflow.prefix.bugfix", &config::bugfix_prefix},
    {"gitflow.prefix.release", &config::release_prefix},
    {"gitflow.prefix.hotfix", &config::hotfix_prefix},
    {"gitflow.prefix.support", &config::support_prefix},
    {"gitflow.prefix.versiontag", &config::version_tag_prefix},
    {"gitflow.path.hooks", &config::hooks_path},
}};

} // namespace

std::string_view branch_kind_name(gitflow_branch_kind kind) {
    switch (kind) {
    case gitflow_branch_kind::master:
        return "master";
    case gitflow_branch_kind::develop:
        return "develop";
    case gitflow_branch_kind::feature:
        return "feature";
    case gitflow_branch_kind::bugfix:
        return "bugfix";
    case gitflow_branch_kind::release:
        return "release";
    case gitflow_branch_kind::hotfix:
        return "hotfix";
    case gitflow_branch_kind::support:
        return "support";
    case gitflow_branch_kind::other:
        return "other";
    }
    return {};
}

config read_config(const ostrel::config& repository_config) {
    config out;
    for (const keyed_field& f : fields)
        repository_config.get_string_copy(f.key, &(out.*f.member));
    return out;
}

gitflow_branch_kind config::branch_kind(std::string_view name) const {
    // Full names are tested before prefixes, so with develop set to "release/next" that branch is
    // develop, not release.
    if (name == master_branch)
        return gitflow_branch_kind::master;
    if (name == develop_branch)
        return gitflow_branch_kind::develop;
    // The first match wins, not the longest: with feature "f/" and bugfix "f/bug/", the name
    // "f/bug/1" is a feature.
    for (const gitflow_branch_kind kind :
         {gitflow_branch_kind::feature, gitflow_branch_kind::bugfix, gitflow_branch_kind::release,
          gitflow_branch_kind::hotfix, gitflow_branch_kind::support}) {
        const std::string& start = prefix(kind);
        // An empty prefix would match every name, so it is skipped. substr stops at the end of a
        // shorter name, so "fix" compared with "hotfix/" simply differs.
        if (!start.empty() && name.substr(0, start.size()) == start)
            return kind;
    }
    return gitflow_branch_kind::other;
}

// The fields' order is the kinds' from master to support.
const std::string& config::prefix(gitflow_branch_kind kind) const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    switch (kind) {
    case gitflow_branch_kind::master:
    case gitflow_branch_kind::develop:
    case gitflow_branch_kind::feature:
    case gitflow_branch_kind::bugfix:
    case gitflow_branch_kind::release:
    case gitflow_branch_kind::hotfix:
    case gitflow_branch_kind::support:
        // The enum value is the row index. For master and develop the result is a whole branch
        // name, not a prefix.
        return this->*fields[static_cast<size_t>(kind)].member;
    case gitflow_branch_kind::other:
        return none;
    }
    return none;
}

// The master key alone decides; write_config applies the same test to the old settings.
bool is_configured(const ostrel::config& repository_config) {
    std::string master;
    repository_config.get_string_copy("gitflow.branch.master", &master);
    return !master.empty();
}

config default_config() {
    return {"master", "develop", "feature/", "bugfix/", "release/", "hotfix/", "support/", "", ".git/hooks"};
}

void write_config(const config& new_config, const config& old_config,
                  const std::function<void(git_command)>& sink) {
    // With no old master branch every key goes to the sink, even one whose value is unchanged or
    // empty. Otherwise only differences do: changing "feature/" to "feat/" yields one command.
    const bool first = old_config.master_branch.empty();
    for (const keyed_field& f : fields)
        if (first || new_config.*f.member != old_config.*f.member)
            sink(git_command::config_set(f.key, new_config.*f.member, false));
}

} // namespace gitflow
