// Which git program the runs start.
#pragma once

#include "corvane/operations/git/git_process_settings.h"

#include <cstdint>
#include <string>

enum class git_binary_kind : uint32_t {
    system = 0,
    bundled = 1,
    custom = 2,
};

// "", "system" and "bundled" mean the git found on PATH (else /usr/bin/git); any other setting is
// the program's path exactly as written.
std::string resolve_git_binary(const git_process_settings& settings, git_binary_kind* kind = nullptr);
