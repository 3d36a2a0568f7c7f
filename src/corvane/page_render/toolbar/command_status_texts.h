// The texts the tool bar's status line shows: what a running command is doing, the short summary
// of a failed command's output, and how the current branch stands against its upstream.
#pragma once

#include "corvane/browse/model/browse_page_state_records.h"

#include <cstdint>
#include <string>

struct browse_refs_state;
struct browse_repository_state;

// "1 commit", else the count and " commits".
std::string format_commit_count(uint64_t count);

// What a running command is doing, without the trailing ellipsis.
std::string command_activity_text(const git_command& command);

// The short text of a command's result: the part of its output worth reading, a known failure
// explained, or empty where the failure needs no report (a pull that cannot fast-forward).
std::string command_failure_summary(const command_record& entry);

// The status line's branch text and its tool tip (empty when there is none).
struct branch_status_text {
    std::string label;
    std::string tool_tip;
};
branch_status_text describe_branch_status(const browse_repository_state& repository,
                                          const browse_refs_state& refs);
