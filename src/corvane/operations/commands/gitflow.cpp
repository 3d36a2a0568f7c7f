// The git flow branch kind names and the settings kept under "gitflow." in the configuration.
#include "corvane/operations/commands/gitflow.h"

#include "ostrel/config/config.h"

#include <array>
#include <utility>

namespace gitflow {

namespace {

using field = std::string config::*;

struct keyed_field {
    const char* key;
    field member;
};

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

std::string_view branch_kind_name(uint32_t index) {
    static constexpr std::string_view names[] = {"master",  "develop", "feature", "bugfix",
                                                 "release", "hotfix",  "support", "other"};
    return index < std::size(names) ? names[index] : std::string_view();
}

config read_config(const ostrel::config& repository_config) {
    config out;
    for (const keyed_field& f : fields)
        repository_config.get_string_copy(f.key, &(out.*f.member));
    return out;
}

uint32_t config::branch_kind(std::string_view name) const {
    if (name == master_branch)
        return 0;
    if (name == develop_branch)
        return 1;
    for (uint32_t kind = 2; kind <= 6; ++kind) {
        const std::string& start = prefix(kind);
        if (!start.empty() && name.substr(0, start.size()) == start)
            return kind;
    }
    return 7;
}

const std::string& config::prefix(uint32_t kind) const {
    static const std::string none;
    return kind < 7 ? this->*fields[kind].member : none;
}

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
    const bool first = old_config.master_branch.empty();
    for (const keyed_field& f : fields)
        if (first || new_config.*f.member != old_config.*f.member)
            sink(git_command::config_set(f.key, new_config.*f.member, false));
}

} // namespace gitflow
