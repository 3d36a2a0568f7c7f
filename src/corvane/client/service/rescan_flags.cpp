// The rescan each command kind asks for once it has finished.
#include "corvane/client/service/rescan_flags.h"

#include "corvane/operations/commands/git_command.h"

uint32_t rescan_flags_after(const git_command& command) {
    using k = git_command_kind;
    constexpr uint32_t git_dir = rescan_git_dir_bit;
    constexpr uint32_t both = rescan_git_dir_bit | rescan_working_tree_bit;
    switch (command.kind) {
    case k::reset:
    case k::reset_to_reflog: {
        const int32_t mode = command.kind == k::reset ? command.get<reset_payload>().mode
                                                      : command.get<reset_to_reflog_payload>().mode;
        return mode == 1 || mode == 2 ? both : git_dir;
    }
    case k::custom: {
        const auto& arguments = command.get<custom_payload>().arguments;
        const bool config = !arguments.empty() && arguments.front() == "config";
        return both | (config ? rescan_config_bit : 0);
    }
    case k::set_config:
    case k::unset_config:
    case k::add_safe_directory:
        return git_dir | rescan_config_bit;
    case k::discard_hunk:
    case k::cherry_pick_file:
    case k::cherry_pick_hunk:
    case k::revert_file:
    case k::revert_hunk:
    case k::delete_files:
    case k::clean_working_dir:
        return rescan_working_tree_bit;
    case k::discard_files:
    case k::discard_all:
    case k::apply_patch:
    case k::revert_commit:
    case k::revert_abort:
    case k::checkout:
    case k::merge_branch:
    case k::merge_abort:
    case k::rebase_branch:
    case k::rebase_abort:
    case k::rebase_continue:
    case k::rebase_skip:
    case k::fetch_or_pull:
    case k::stash:
    case k::pop_stash:
    case k::apply_stash:
    case k::update_file_mode:
    case k::cherry_pick:
    case k::cherry_pick_abort:
    case k::cherry_pick_continue:
    case k::gitflow_rebase:
    case k::interactive_edit_commit:
        return both;
    default:
        return static_cast<uint32_t>(command.kind) < git_command_kind_count ? git_dir : 0;
    }
}
