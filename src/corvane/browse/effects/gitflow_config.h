// The Git Flow settings of a repository, as its dialog edits them.
#pragma once

#include <string>

namespace gitflow {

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
};

} // namespace gitflow
