// The base of the repository tab's command classes: each keeps its own copy of the page's message
// function and, when it reads the page, the parts of the page model it reads, which outlive the
// commands.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/records/page_parts.h"
#include "ui/controls/commands/command.h"

#include <optional>
#include <utility>

// What the commands read of the page: its paths and configuration, HEAD and the operation under
// way, the working files, the refs, the history's rows and selection, the side bar's layout, the
// delivered trees, the diff options and the mode with the graph. They change the page only
// through messages.
using command_reads =
    page_parts<const browse_location_state, const browse_repository_state, const browse_working_state,
               const browse_refs_state, const browse_history_state, const browse_layout_state,
               const browse_delivered_state, const browse_file_view_state, const browse_mode_state>;

// The refs a step that lists only refs reads; null without a page.
inline const browse_refs_state* refs_of(const std::optional<command_reads>& page) {
    return page ? &page->refs() : nullptr;
}

// Main thread, as every command.
class repository_command : public command {
public:
    repository_command(browse_page_post post, std::optional<command_reads> page)
        : post_(std::move(post)), page_(std::move(page)) {}

protected:
    void post(browse_page_message&& message) const { post_(std::move(message)); }

    browse_page_post post_;
    std::optional<command_reads> page_;
};

// A repository command that reads its arguments in the caller's context: run without one, it
// reads them with no context variables.
class context_repository_command : public repository_command {
public:
    using repository_command::repository_command;

    void run(const value& args) final { run(args, context_variable_map()); }
    void run(const value& args, const context_variable_map& context) override = 0;
};
