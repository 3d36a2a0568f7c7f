// The rescan each git command asks for once it has finished: one overload per payload type or
// group of them, so that a command without its rescan does not compile.
#include "corvane/client/service/rescan_flags.h"

#include "corvane/operations/commands/git_command.h"

#include <concepts>

namespace {

constexpr uint32_t rescan_git_dir_only = rescan_git_dir_bit;
constexpr uint32_t rescan_git_dir_and_tree = rescan_git_dir_bit | rescan_working_tree_bit;

// Refs, HEAD or the index only.
template <class payload_type>
requires git_command_payload_among<
    payload_type, stage_files_payload, stage_all_payload, conflict_side_payload, unstage_files_payload,
    unstage_all_payload, commit_payload, create_patch_payload, edit_commit_payload, create_branch_payload,
    delete_branch_payload, remote_branch_payload, rename_branch_payload, push_payload, add_remote_payload,
    remote_name_payload, rename_remote_payload, stage_hunk_payload, drop_stash_payload, clear_stashes_payload,
    create_tag_payload, delete_tag_payload, remote_ref_payload, add_submodule_payload,
    update_submodule_payload, sync_submodule_payload, gitflow_start_payload, gitflow_finish_payload,
    gitflow_publish_payload, set_upstream_payload, branch_payload>
    uint32_t rescan_flags_for(const payload_type&) {
    return rescan_git_dir_only;
}

// The work tree's files only.
template <class payload_type>
requires git_command_payload_among<payload_type, discard_hunk_payload, cherry_pick_file_payload,
                                   cherry_pick_hunk_payload, revert_file_payload, revert_hunk_payload,
                                   delete_files_payload, clean_working_dir_payload>
    uint32_t rescan_flags_for(const payload_type&) {
    return rescan_working_tree_bit;
}

// The git directory and the work tree.
template <class payload_type>
requires git_command_payload_among<
    payload_type, discard_files_payload, discard_all_payload, apply_patch_payload, revert_commit_payload,
    revert_abort_payload, checkout_payload, merge_payload, merge_abort_payload, rebase_payload,
    rebase_abort_payload, rebase_continue_payload, rebase_skip_payload, fetch_or_pull_payload, stash_payload,
    pop_stash_payload, apply_stash_payload, file_mode_payload, cherry_pick_payload, cherry_pick_abort_payload,
    cherry_pick_continue_payload, gitflow_rebase_payload, interactive_edit_payload>
    uint32_t rescan_flags_for(const payload_type&) {
    return rescan_git_dir_and_tree;
}

// The configuration.
template <class payload_type>
requires git_command_payload_among<payload_type, set_config_payload, unset_config_payload,
                                   safe_directory_payload>
    uint32_t rescan_flags_for(const payload_type&) {
    return rescan_git_dir_only | rescan_config_bit;
}

// A soft reset moves HEAD only; the others change the index or the work tree too (a keep reset,
// an undo or redo, the work tree).
uint32_t rescan_flags_for_reset_mode(reset_mode mode) {
    switch (mode) {
    case reset_mode::soft:
        return rescan_git_dir_only;
    case reset_mode::mixed:
    case reset_mode::hard:
    case reset_mode::keep:
        return rescan_git_dir_and_tree;
    }
    return rescan_git_dir_only;
}

uint32_t rescan_flags_for(const reset_payload& payload) {
    return rescan_flags_for_reset_mode(payload.mode);
}

uint32_t rescan_flags_for(const reset_to_reflog_payload& payload) {
    return rescan_flags_for_reset_mode(payload.mode);
}

// The user's own command may change anything; a "config" command the configuration too.
uint32_t rescan_flags_for(const custom_payload& payload) {
    const bool config = !payload.arguments.empty() && payload.arguments.front() == "config";
    return rescan_git_dir_and_tree | (config ? rescan_config_bit : 0);
}

static_assert(holds_for_every_git_command_payload([]<class payload_type>(std::type_identity<payload_type>) {
                  return requires(const payload_type& payload) {
                      { rescan_flags_for(payload) } -> std::same_as<uint32_t>;
                  };
              }),
              "each git command payload needs its rescan_flags_for");

} // namespace

uint32_t rescan_flags_after(const git_command& command) {
    return std::visit([](const auto& payload) { return rescan_flags_for(payload); }, command.payload);
}
