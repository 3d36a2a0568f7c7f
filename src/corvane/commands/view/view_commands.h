// Commands that move the repository window's view rather than the repository: searching the
// history, the refs and files filters, blame, a file's history and a commit's tree.
#pragma once

#include "corvane/commands/set/repository_command.h"
#include "ui/controls/commands/command_input_handler.h"
#include "ui/controls/commands/input_command.h"

#include <string>

class control;

// Whether c or a control on the focus path below it (each control's focused child in turn) has
// exactly that theme class text.
bool focus_chain_has_class(control* c, const char* class_text);

// The files of HEAD's commit tree as the page has loaded it, in tree order; no rows while that
// tree is not loaded. Stores the picked path.
class select_file_input_handler : public command_input_handler {
public:
    select_file_input_handler(std::optional<command_reads> page, std::string name)
        : page_(page), name_(std::move(name)) {}

    std::string name() const override { return name_; }
    int32_t items(const value& args, const context_variable_map& context, input_items& out) override;

private:
    std::optional<command_reads> page_;
    std::string name_;
};

// "search": enters search mode with the "query" text, remembering where the user was.
class search_command : public context_repository_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "search"; }
    void run(const value& args, const context_variable_map& context) override;
};

// "toggle_ref_filter" and "toggle_files_filter": a hidden filter opens and takes the focus, a
// shown one without the focus takes it, a shown one with the focus closes.
class toggle_filter_command : public repository_command {
public:
    toggle_filter_command(browse_page_post post, std::optional<command_reads> page, control* owner)
        : repository_command(std::move(post), page), owner_(owner) {}

    void run(const value& args) override;

protected:
    // Whether the side bar must first be brought to the filter's tab.
    virtual bool needs_tab() const = 0;
    virtual browse_page_message show_tab() const = 0;
    virtual const char* filter_class() const = 0;
    virtual bool filter_visible() const = 0;
    virtual browse_page_message toggle() const = 0;
    virtual browse_page_message focus() const = 0;

private:
    control* owner_;
};

class toggle_refs_filter_command : public toggle_filter_command {
public:
    using toggle_filter_command::toggle_filter_command;

    const char* name() const override { return "toggle_ref_filter"; }

protected:
    bool needs_tab() const override;
    browse_page_message show_tab() const override;
    const char* filter_class() const override;
    bool filter_visible() const override;
    browse_page_message toggle() const override;
    browse_page_message focus() const override;
};

class toggle_files_filter_command : public toggle_filter_command {
public:
    using toggle_filter_command::toggle_filter_command;

    const char* name() const override { return "toggle_files_filter"; }

protected:
    bool needs_tab() const override;
    browse_page_message show_tab() const override;
    const char* filter_class() const override;
    bool filter_visible() const override;
    browse_page_message toggle() const override;
    browse_page_message focus() const override;
};

// "blame": blames "path" from the decimal "line" (counted from 1) at the selected commit, or at
// HEAD's; leaves the merge tool only when the user agrees.
class blame_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "blame"; }
    void run(const value& args, const context_variable_map& context) override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// "view_tree": shows the Tree tab of the commit details; enabled for a context whose "commit" names
// a commit.
class view_tree_command : public repository_command {
public:
    using repository_command::repository_command;

    const char* name() const override { return "view_tree"; }
    void run(const value& args) override;
    bool is_enabled(const value& args) const override;
    bool is_enabled_in_context(const value& args, const context_variable_map& context) const override;
};

// "file_history": searches the history for the commits of "path", followed through renames;
// leaves the merge tool only when the user agrees.
class file_history_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "file_history"; }
    void run(const value& args, const context_variable_map& context) override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// The history query that selects the commits of one file: "file:" and the path in double quotes.
std::string file_history_query(const std::string& path);
