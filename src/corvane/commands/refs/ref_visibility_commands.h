// Which branches the history leaves out: hide or show a ref or a folder of refs, hide the branches
// on a commit, hide all but one ref or the branches on a commit, toggle the focus on a ref, and
// show everything again. They only post the page's visibility messages.
#pragma once

#include "corvane/commands/set/repository_command.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/refs/refs.h"
#include "ui/controls/commands/input_command.h"

#include <string>

struct browse_refs_state;

// What the visibility commands share: the "ref" argument, its step and the page's branches.
class ref_visibility_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    bool is_enabled(const value&) const override { return true; }
    bool is_enabled_in_context(const value&, const context_variable_map&) const override { return true; }
    bool is_visible(const value& args) const override { return is_visible_in_context(args, {}); }
    // "ref" missing: the ref picker (local branches, remote branches, tags) fills it.
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;

protected:
    // The "ref" argument and whether it could be read.
    bool read_ref(const value& args, const context_variable_map& context, std::string& out) const;
    bool has_branches() const;
    // Whether the page's focused ref has exactly that full name.
    bool is_focused(const std::string& full_name) const;
};

// "hide_ref" and "show_ref": message 90 for the ref or folder.
class set_ref_hidden_command : public ref_visibility_command {
public:
    set_ref_hidden_command(browse_page_post post, std::optional<command_reads> page, bool hide)
        : ref_visibility_command(std::move(post), page), hide_(hide) {}

    const char* name() const override { return hide_ ? "hide_ref" : "show_ref"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override;

private:
    bool hide_;
};

// "hide_all_refs_except": message 92, the ref becomes the focused one.
class hide_all_refs_except_command : public ref_visibility_command {
public:
    using ref_visibility_command::ref_visibility_command;

    const char* name() const override { return "hide_all_refs_except"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override;
};

// "toggle_focus_ref": shows everything when the ref is the focused one, else focuses it.
class toggle_focus_ref_command : public ref_visibility_command {
public:
    using ref_visibility_command::ref_visibility_command;

    const char* name() const override { return "toggle_focus_ref"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override;
};

// "show_all_refs": message 94; never opens a step.
class show_all_refs_command : public ref_visibility_command {
public:
    using ref_visibility_command::ref_visibility_command;

    const char* name() const override { return "show_all_refs"; }
    const char* caption(const value&, inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value&,
                                                            const context_variable_map&) override {
        return nullptr;
    }
};

// "hide_all_commit_refs" (message 91) and "hide_all_refs_except_refs_at_commit" (message 93):
// the branches whose tip is the "commit" argument.
class commit_refs_command : public context_repository_command {
public:
    commit_refs_command(browse_page_post post, std::optional<command_reads> page, bool except)
        : context_repository_command(std::move(post), page), except_(except) {}

    const char* name() const override {
        return except_ ? "hide_all_refs_except_refs_at_commit" : "hide_all_commit_refs";
    }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_enabled(const value&) const override { return true; }
    bool is_enabled_in_context(const value&, const context_variable_map&) const override { return true; }
    bool is_visible(const value& args) const override { return is_visible_in_context(args, {}); }
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override;

private:
    bool except_;
};

// The short name of the one visible branch whose tip is the commit; empty when none or several.
std::string sole_visible_branch_at(const browse_refs_state& page, const ostrel::object_id& commit);
