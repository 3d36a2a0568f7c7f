// A git command of any kind, with that kind's default payload, for tests that walk the kinds by
// number.
#pragma once

#include "corvane/operations/commands/git_command.h"

#include <cstddef>
#include <utility>

inline git_command default_git_command(git_command_kind kind) {
    git_command command;
    [&]<size_t... index>(std::index_sequence<index...>) {
        ((static_cast<size_t>(kind) == index ? (command.payload.emplace<index>(), 0) : 0), ...);
    }
    (std::make_index_sequence<git_command_kind_count>());
    return command;
}
