// The repository tab's commands that need no class of their own: each is a row that names the
// command and says which page message it posts (some only after the merge tool's guard), and,
// where it has them, its caption, enabled and visibility rules.
#pragma once

#include "corvane/commands/set/repository_command.h"

#include "corvane/browse/model/browse_page_message.h"
#include "ui/controls/commands/command.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// What a row's rules read: the page, the command's arguments and the context's variables (none
// for the plain forms of the command's questions).
struct page_command_call {
    command_reads page;
    const value& args;
    const context_variable_map& context;
};

struct page_command_row {
    const char* name;
    // The message the command posts; none posts nothing.
    std::optional<browse_page_message> (*make)(const page_command_call& call);
    // Posted through the merge tool's guard.
    bool guarded = false;
    // Null: always enabled.
    bool (*enabled)(const page_command_call& call) = nullptr;
    // Null: the name in title case.
    std::string (*caption)(const page_command_call& call) = nullptr;
    // Null: hidden only for another platform.
    bool (*visible)(const page_command_call& call) = nullptr;
};

// The command of a row, which outlives it (rows are constants).
std::unique_ptr<command> make_page_command(const page_command_row& row, std::optional<command_reads> page,
                                           const browse_page_post& post);

// The command of the row of that name, or none for a name that is no row's.
std::unique_ptr<command> make_page_command(std::span<const page_command_row> rows, std::string_view name,
                                           std::optional<command_reads> page, const browse_page_post& post);

// The page's own rows: commands that post one message the page's state decides.
std::span<const page_command_row> page_command_rows();
