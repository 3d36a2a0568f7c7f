// Choosing the git program.
#include "corvane/operations/git/git_binary.h"

#include "core/system/process.h"

std::string resolve_git_binary(const git_process_settings& settings, git_binary_kind* kind) {
    const std::string& setting = settings.git_binary;
    if (!setting.empty() && setting != "system" && setting != "bundled") {
        if (kind)
            *kind = git_binary_kind::custom;
        return setting;
    }
    // "bundled" is reported as system too, because it takes the same PATH lookup. A caller that
    // does not need the kind passes null.
    if (kind)
        *kind = git_binary_kind::system;
    std::string found = find_program_on_path("git");
    return found.empty() ? std::string("/usr/bin/git") : found;
}
