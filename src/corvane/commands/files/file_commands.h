// The repository commands that act on one file: stage, unstage, discard or delete it, take a
// commit's change of it or revert it, settle a conflict by one side, apply a patch file.
#pragma once

#include "corvane/commands/browse_page/page_commands.h"
#include "corvane/commands/set/repository_command.h"

// "stage_file", "unstage_file", "discard_file" and "delete_file": the file named by "path", enabled
// only where the context names a path. Discarding and deleting ask first.
class file_path_command : public context_repository_command {
public:
    enum class action { stage, unstage, discard, remove };

    file_path_command(browse_page_post post, action what)
        : context_repository_command(std::move(post), std::nullopt), what_(what) {}

    const char* name() const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_enabled(const value& args) const override;
    bool is_enabled_in_context(const value& args, const context_variable_map& context) const override;

private:
    action what_;
};

// "cherry_pick_file" and "revert_file": one file's change between the commits "from" and "to"
// (its paths "from_path" and "to_path"), taken into or reverted in the working directory.
std::span<const page_command_row> file_change_command_rows();

// "resolve_merge_conflict": "mode" "ours" or "theirs" checks that side of "path" out and stages
// it; any other mode opens the merge tool on the file. A path that is not unmerged does nothing.
class resolve_merge_conflict_command : public context_repository_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "resolve_merge_conflict"; }
    void run(const value& args, const context_variable_map& context) override;
    // Only for a "path" that names an unmerged file: elsewhere (the palette without such a file in
    // focus) there is nothing to resolve.
    bool is_enabled_in_context(const value& args, const context_variable_map& context) const override;
};

// "apply_patch": applies the patch file "path", or the file the user picks when there is none.
class apply_patch_command : public repository_command {
public:
    explicit apply_patch_command(browse_page_post post) : repository_command(std::move(post), std::nullopt) {}

    const char* name() const override { return "apply_patch"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    using command::run;
    void run(const value& args) override;
};
