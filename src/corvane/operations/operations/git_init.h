// Making a new repository with git's "init".
#pragma once

#include "corvane/operations/git/git_process_settings.h"
#include "corvane/operations/operations/operation_result.h"

#include <string>

// Runs "git init" in the directory and waits for it, on the calling thread; it cannot be
// cancelled. The repository names its objects by SHA-1 whatever git's default is, since the
// engine reads no other kind.
operation_result run_git_init(const git_process_settings& settings, const std::string& directory);
