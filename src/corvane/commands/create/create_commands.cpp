// The repository tab's command set, in its creation order.
#include "corvane/commands/create/create_commands.h"

#include "corvane/commands/branch/branch_commands.h"
#include "corvane/commands/branch/merge_commands.h"
#include "corvane/commands/browse_page/page_commands.h"
#include "corvane/commands/commit/commit_commands.h"
#include "corvane/commands/config/git_config_command.h"
#include "corvane/commands/custom/adhoc_command.h"
#include "corvane/commands/files/bulk_commands.h"
#include "corvane/commands/files/file_commands.h"
#include "corvane/commands/gitflow/gitflow_commands.h"
#include "corvane/commands/history/history_rewrite_commands.h"
#include "corvane/commands/network/network_commands.h"
#include "corvane/commands/network/remote_commands.h"
#include "corvane/commands/network/upstream_commands.h"
#include "corvane/commands/patch/cherry_pick_commands.h"
#include "corvane/commands/preferences/preference_commands.h"
#include "corvane/commands/refs/ref_visibility_commands.h"
#include "corvane/commands/reset/reset_commands.h"
#include "corvane/commands/stash/stash_commands.h"
#include "corvane/commands/submodules/submodule_commands.h"
#include "corvane/commands/tabs/file_tab_commands.h"
#include "corvane/commands/tags/tag_commands.h"
#include "corvane/commands/view/navigate_commands.h"
#include "corvane/commands/view/view_commands.h"
#include "text/view/environment/text_control_environment.h"

#include <utility>

// Fills the caller's list with the tab's commands in one straight pass; nothing is run or posted
// here. Entries come from three sources: command classes built directly, rows of static tables
// turned into commands through the two small lambdas, and loops for families that differ only by a
// name or a branch kind. The order of the statements is the order of the list, so moving a line
// moves a command. Nearly all entries get the same page and post, while the preference commands
// share one settings object instead. A second call with the same list would append the whole set
// again.
void create_repository_commands(command_reads page, const browse_page_post& post, control* owner,
                                std::vector<std::unique_ptr<command>>& list,
                                text_control_environment* environment) {
    // The constructors and make_page_command take the page as an optional. It is wrapped once here
    // and always holds a value, which adhoc_command relies on when it dereferences its page
    // without a test.
    const std::optional<command_reads> p = page;
    // Makes one command from a table and a name in it. The lambda captures by reference, so it is
    // good only during this call and must not be stored in a command.
    const auto row = [&](std::span<const page_command_row> rows, const char* name) {
        list.push_back(make_page_command(rows, name, p, post));
    };
    // Shorthand for the names kept in the general page table. A name from another table has to go
    // through row with that table, as toggle_console and squash_commit do with the commit rows.
    const auto bound = [&](const char* name) { row(page_command_rows(), name); };
    using file_action = file_path_command::action;
    using bulk_action = bulk_file_command::action;

    // The preference commands share the environment's settings files; without an environment
    // they load nothing.
    const auto files =
        std::make_shared<loader_settings_files>(environment ? environment->settings_files : nullptr);
    row(whitespace_command_rows(), "toggle_ignore_diff_whitespace");
    // Both commands get the same shared pointer, so they work on one settings object, and it lives
    // until the last command holding it is gone.
    list.push_back(std::make_unique<set_preference_command>(files));
    list.push_back(std::make_unique<toggle_preference_command>(files));
    // Unlike the two above, this one receives a null pointer when there is no environment, rather
    // than a settings object with nothing behind it. The object itself is never null, so testing
    // it would not tell the two cases apart.
    list.push_back(std::make_unique<set_word_wrap_command>(environment ? files : nullptr));
    list.push_back(std::make_unique<fetch_command>(post, p));
    list.push_back(std::make_unique<pull_command>(post, p));
    list.push_back(std::make_unique<push_command>(post, p));
    list.push_back(std::make_unique<add_remote_command>(post, p));
    list.push_back(std::make_unique<delete_remote_command>(post, p));
    list.push_back(std::make_unique<rename_remote_command>(post, p));
    bound("toggle_side_bar");
    row(commit_command_rows(), "toggle_console");
    list.push_back(std::make_unique<commit_command>(post, p));
    bound("edit_commit");
    bound("save_commit_message");
    bound("cancel_edit_commit_message");
    list.push_back(std::make_unique<revert_commit_command>(post, p));
    row(commit_command_rows(), "squash_commit");
    // The palette command gets the owner control and no page; the two filter toggles further down
    // get both. The pointer is passed on as it came, with no null test here.
    list.push_back(std::make_unique<show_command_palette_command>(post, owner));
    bound("show_git_command_history");
    bound("hide_overlay");
    bound("hide_command_status");
    bound("toggle_diverged_banner");
    bound("show_commit_message_history");
    list.push_back(std::make_unique<checkout_command>(post, p));
    list.push_back(std::make_unique<checkout_local_branch_command>(post, p));
    list.push_back(std::make_unique<create_branch_command>(post, p));
    list.push_back(std::make_unique<create_branch_from_remote_branch_command>(post, p));
    list.push_back(std::make_unique<delete_branch_command>(post, p));
    list.push_back(std::make_unique<rename_branch_command>(post, p));
    list.push_back(std::make_unique<merge_branch_command>(post, p));
    list.push_back(std::make_unique<rebase_branch_command>(post, p));
    list.push_back(std::make_unique<create_tag_command>(post, p));
    list.push_back(std::make_unique<delete_tag_command>(post, p));
    list.push_back(std::make_unique<delete_tag_on_remote_command>(post, p));
    list.push_back(std::make_unique<push_tag_command>(post, p));
    row(undo_command_rows(), "git_undo");
    row(undo_command_rows(), "git_redo");
    list.push_back(std::make_unique<reset_command>(post, p));
    list.push_back(std::make_unique<stash_command>(post, p));
    row(stash_command_rows(), "pop_stash");
    row(stash_command_rows(), "apply_stash");
    list.push_back(std::make_unique<drop_stash_command>(post, p));
    row(stash_command_rows(), "clear_stashes");
    list.push_back(std::make_unique<search_command>(post, p));
    list.push_back(std::make_unique<git_config_command>(post, p));
    bound("toggle_search");
    list.push_back(std::make_unique<toggle_refs_filter_command>(post, p, owner));
    list.push_back(std::make_unique<toggle_files_filter_command>(post, p, owner));
    list.push_back(std::make_unique<blame_command>(post, p));
    bound("exit_blame");
    list.push_back(std::make_unique<view_tree_command>(post, p));
    bound("exit_tree_mode");
    list.push_back(std::make_unique<file_history_command>(post, p));
    bound("navigate_forward");
    bound("navigate_back");
    bound("navigate_to_commit_dialog");
    bound("navigate_to_commit_message");
    bound("navigate_to_head");
    bound("navigate_to_parent");
    bound("navigate_to_child");
    list.push_back(std::make_unique<navigate_to_commit_command>(post, p));
    list.push_back(std::make_unique<navigate_to_branch_command>(post, p));
    list.push_back(std::make_unique<navigate_to_tag_command>(post, p));
    list.push_back(std::make_unique<navigate_to_stash_command>(post, p));
    bound("collapse_merge");
    bound("expand_merge");
    list.push_back(std::make_unique<cherry_pick_command>(post, p));
    bound("edit_git_user");
    row(gitflow_settings_command_rows(), "init_gitflow");
    row(gitflow_settings_command_rows(), "edit_gitflow_config");
    // Start for feature to support, finish and publish for feature to hotfix, rebase for feature
    // to support: nothing for master, develop or other.
    using flow = gitflow_branch_kind;
    // Each row pairs an action number with the last branch kind it applies to; the first kind is
    // feature in every row. Support can therefore be started and rebased, but the rows for finish
    // and publish stop one step earlier, at hotfix.
    const struct {
        int action;
        flow last_kind;
    } gitflow_actions[] = {{0, flow::support}, {1, flow::hotfix}, {2, flow::hotfix}, {3, flow::support}};
    // The action is the outer loop, so all start commands come first, then all finish commands,
    // and so on. The other statements append 113 commands, which leaves 18 of the 131 for this
    // loop. A new kind numbered between feature and hotfix would add one command per row and
    // change that total. The step adds one to the number of the kind, so the kinds in the range
    // must be numbered without gaps.
    for (const auto& action : gitflow_actions)
        for (auto kind = flow::feature; kind <= action.last_kind; kind = flow(uint32_t(kind) + 1)) {
            // Starting has a class of its own that takes just the kind. Actions 1 to 3 share a
            // class and pass their number along, so the numbers in the table must agree with what
            // gitflow_branch_command expects.
            if (action.action == 0)
                list.push_back(std::make_unique<gitflow_start_command>(post, p, kind));
            else
                list.push_back(std::make_unique<gitflow_branch_command>(post, p, action.action, kind));
        }
    list.push_back(std::make_unique<create_patch_command>(post, p));
    // This command and the four file path commands below are given only post, so they cannot read
    // the page's state through a page argument.
    list.push_back(std::make_unique<apply_patch_command>(post));
    // One class serves four commands; the action passed here is all that tells the objects apart.
    list.push_back(std::make_unique<file_path_command>(post, file_action::stage));
    list.push_back(std::make_unique<file_path_command>(post, file_action::unstage));
    list.push_back(std::make_unique<file_path_command>(post, file_action::discard));
    list.push_back(std::make_unique<file_path_command>(post, file_action::remove));
    row(file_change_command_rows(), "cherry_pick_file");
    row(file_change_command_rows(), "revert_file");
    // The bulk commands also share one class, but they are not all in one run: unstage_all comes
    // after stage_all below, so folding them into a loop would change the order.
    list.push_back(std::make_unique<bulk_file_command>(post, p, bulk_action::stage_modified));
    list.push_back(std::make_unique<bulk_file_command>(post, p, bulk_action::discard_modified));
    list.push_back(std::make_unique<bulk_file_command>(post, p, bulk_action::stage_untracked));
    list.push_back(std::make_unique<bulk_file_command>(post, p, bulk_action::clean));
    list.push_back(std::make_unique<bulk_file_command>(post, p, bulk_action::stage_unmerged));
    list.push_back(std::make_unique<resolve_merge_conflict_command>(post, p));
    bound("stage_all");
    list.push_back(std::make_unique<bulk_file_command>(post, p, bulk_action::unstage_all));
    bound("refresh");
    list.push_back(std::make_unique<add_submodule_command>(post, p));
    list.push_back(std::make_unique<open_submodule_command>(post, p));
    list.push_back(std::make_unique<update_submodule_command>(post, p));
    row(sync_submodule_command_rows(), "sync_submodule");
    // These five differ only in name and come from one table, so the order of the names in the
    // braces is their order in the list.
    for (const char* name :
         {"move_commit", "drop_commits", "squash_commits", "fixup_commits", "edit_commit_contents"})
        row(history_rewrite_command_rows(), name);
    list.push_back(std::make_unique<adhoc_command>(post, p));
    // Two objects of one class, told apart by the flag: true first, then false.
    list.push_back(std::make_unique<set_ref_hidden_command>(post, p, true));
    list.push_back(std::make_unique<set_ref_hidden_command>(post, p, false));
    // The second command of this class, with the flag true, follows hide_all_refs_except_command.
    // Keep the two apart if the order is to stay as it is.
    list.push_back(std::make_unique<commit_refs_command>(post, p, false));
    list.push_back(std::make_unique<hide_all_refs_except_command>(post, p));
    list.push_back(std::make_unique<commit_refs_command>(post, p, true));
    list.push_back(std::make_unique<toggle_focus_ref_command>(post, p));
    list.push_back(std::make_unique<show_all_refs_command>(post, p));
    list.push_back(std::make_unique<set_upstream_command>(post, p));
    list.push_back(std::make_unique<unset_upstream_command>(post, p));
    for (const char* name : {"next_file_tab", "prev_file_tab", "select_sidebar_tab", "exit_file_view"})
        row(file_tab_command_rows(), name);
    list.push_back(std::make_unique<update_remote_url_command>(post, p));
    bound("toggle_image_diff_style");
}
