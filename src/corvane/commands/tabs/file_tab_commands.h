// Keyboard moves around the repository window: the next or previous file view, a side bar tab,
// and back from a file to the commit summary.
#pragma once

#include "corvane/commands/set/repository_command.h"

// "next_file_tab" and "prev_file_tab": the file view after or before the current one.
class file_tab_command : public repository_command {
public:
    file_tab_command(browse_page_post post, const browse_page* page, bool forward)
        : repository_command(std::move(post), page), forward_(forward) {}

    const char* name() const override { return forward_ ? "next_file_tab" : "prev_file_tab"; }
    void run(const value& args) override;
    // In the history and search modes, and not while the file tree is shown.
    bool is_enabled(const value& args) const override;

private:
    bool forward_ = true;
};

// "select_sidebar_tab": "tab" 1 Locations; 2 and 3 Commits and Files, swapped where the commit
// graph is a column of its own and the locations are not.
class select_tab_command : public repository_command {
public:
    using repository_command::repository_command;

    const char* name() const override { return "select_sidebar_tab"; }
    const char* caption(const value& args, inline_buffer* buffer) const override;
    void run(const value& args) override;
};

// "exit_file_view": back to the commit summary.
class exit_file_view_command : public repository_command {
public:
    using repository_command::repository_command;

    const char* name() const override { return "exit_file_view"; }
    void run(const value& args) override;
};
