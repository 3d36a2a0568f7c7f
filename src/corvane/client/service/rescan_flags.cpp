// The rescan each git command asks for once it has finished: its record states the parts of the
// repository it may change, and these are their bits.
#include "corvane/client/service/rescan_flags.h"

#include "corvane/operations/commands/git_command.h"

uint32_t rescan_flags_after(const git_command& command) {
    switch (command.rescan()) {
    case git_command_rescan::git_dir:
        return rescan_git_dir_bit;
    case git_command_rescan::work_tree:
        return rescan_working_tree_bit;
    case git_command_rescan::git_dir_and_work_tree:
        return rescan_git_dir_bit | rescan_working_tree_bit;
    case git_command_rescan::git_dir_and_config:
        return rescan_git_dir_bit | rescan_config_bit;
    case git_command_rescan::everything:
        return rescan_git_dir_bit | rescan_working_tree_bit | rescan_config_bit;
    }
    return rescan_git_dir_bit | rescan_working_tree_bit | rescan_config_bit;
}
