// The base of the repository tab's command classes: each keeps its own copy of the page's message
// function and, when it reads the page, a pointer to the page model, which outlives the commands.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "ui/controls/commands/command.h"

#include <utility>

class browse_page;

// Main thread, as every command.
class repository_command : public command {
public:
    repository_command(browse_page_post post, const browse_page* page)
        : post_(std::move(post)), page_(page) {}

protected:
    void post(browse_page_message&& message) const { post_(std::move(message)); }

    browse_page_post post_;
    const browse_page* page_ = nullptr;
};

// A repository command that reads its arguments in the caller's context: run without one, it
// reads them with no context variables.
class context_repository_command : public repository_command {
public:
    using repository_command::repository_command;

    void run(const value& args) final { run(args, context_variable_map()); }
    void run(const value& args, const context_variable_map& context) override = 0;
};
