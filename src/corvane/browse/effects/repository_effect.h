// What a page asks of the tab's repository: run or cancel a git command, or rescan.
#pragma once

#include "corvane/operations/commands/git_command.h"

#include <cstdint>
#include <string>
#include <variant>

enum class repository_effect_kind : int32_t { run = 0, cancel = 1, rescan = 2 };

struct repository_run {
    std::string text; // shown for the command
    git_command command;
};

struct repository_cancel {
    uint64_t command_id = 0;
};

struct repository_rescan {};

// The kind is the payload's index.
struct repository_effect {
    std::variant<repository_run, repository_cancel, repository_rescan> payload;

    repository_effect_kind kind() const { return static_cast<repository_effect_kind>(payload.index()); }
};
