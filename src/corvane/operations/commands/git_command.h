// One git operation that changes a repository, with its parameters: the repository commands
// build it, the repository source runs it.
#pragma once

#include "corvane/operations/commands/git_command_kind.h"
#include "corvane/operations/commands/git_command_payloads.h"
#include "corvane/operations/git/git_process_settings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// One alternative per kind, in the order of git_command_kind, so that the alternative's index is
// the kind.
using git_command_payload = std::variant<
    stage_files_payload, stage_all_payload, conflict_side_payload, unstage_files_payload, unstage_all_payload,
    discard_files_payload, discard_all_payload, commit_payload, create_patch_payload, apply_patch_payload,
    edit_commit_payload, revert_commit_payload, revert_abort_payload, checkout_payload, create_branch_payload,
    delete_branch_payload, remote_branch_payload, rename_branch_payload, merge_payload, merge_abort_payload,
    rebase_payload, rebase_abort_payload, rebase_continue_payload, rebase_skip_payload, fetch_or_pull_payload,
    push_payload, add_remote_payload, remote_name_payload, rename_remote_payload, reset_payload,
    reset_to_reflog_payload, stage_hunk_payload, discard_hunk_payload, cherry_pick_file_payload,
    cherry_pick_hunk_payload, revert_file_payload, revert_hunk_payload, stash_payload, pop_stash_payload,
    apply_stash_payload, drop_stash_payload, clear_stashes_payload, file_mode_payload, cherry_pick_payload,
    cherry_pick_abort_payload, cherry_pick_continue_payload, set_config_payload, unset_config_payload,
    delete_files_payload, clean_working_dir_payload, create_tag_payload, delete_tag_payload,
    remote_ref_payload, add_submodule_payload, update_submodule_payload, sync_submodule_payload,
    custom_payload, gitflow_start_payload, gitflow_finish_payload, gitflow_publish_payload,
    gitflow_rebase_payload, interactive_edit_payload, set_upstream_payload, branch_payload,
    safe_directory_payload>;

static_assert(std::variant_size_v<git_command_payload> == git_command_kind_count);

// Whether each alternative stands at the index of the kind it names.
template <size_t... index>
constexpr bool git_command_payloads_in_kind_order(std::index_sequence<index...>) {
    return ((static_cast<size_t>(std::variant_alternative_t<index, git_command_payload>::command_kind) ==
             index) &&
            ...);
}
static_assert(git_command_payloads_in_kind_order(std::make_index_sequence<git_command_kind_count>()));

// One overload for a group of payload types, in the per-payload overload sets of the libraries
// above this one (predictions).
template <class payload_type, class... group>
concept git_command_payload_among = (std::is_same_v<payload_type, group> || ...);

// The parts of a repository a finished command may have changed: what the rescan after it reads.
enum class git_command_rescan : uint8_t {
    git_dir,               // refs, HEAD, the index or an operation's state
    work_tree,             // the work tree's files only
    git_dir_and_work_tree, // both
    git_dir_and_config,    // the git directory and the configuration
    everything,            // the git directory, the work tree and the configuration
};

// The failure a command's output may tell of in the command's own terms, beyond the general
// summary of any failed command.
enum class git_command_failure_hint : uint8_t {
    none,
    fetch_output,     // a fetch or pull: no tracking information, a refused fast-forward, transfer chatter
    old_git_option,   // "error: unknown option": git is older than an option the command gives it
    git_flow_missing, // "git: 'flow' is not a git command"
};

struct git_command {
    // The payload is the command: its type names the kind.
    git_command_payload payload;

    git_command_kind kind() const { return static_cast<git_command_kind>(payload.index()); }

    // Same kind and equal payloads (strings and lists by content, the commit graph by address).
    bool operator==(const git_command&) const = default;

    // The payload when the command is of that kind, else null.
    template <class payload_type>
    const payload_type* get_if() const {
        return std::get_if<payload_type>(&payload);
    }
    // The payload of a command known to be of that kind.
    template <class payload_type>
    const payload_type& get() const {
        return std::get<payload_type>(payload);
    }

    // The commands page updates and repository commands build most often, each consuming its texts.
    static git_command add(std::vector<std::string> paths);
    // mode: 0 plain, 1 amend, 2 allow empty.
    static git_command commit(commit_mode mode, std::string message, bool no_verify);
    static git_command edit_commit(ostrel::object_id commit, graph_handle graph, std::string message,
                                   std::string committer_name, std::string committer_email,
                                   ostrel::packed_time committer_date,
                                   std::vector<ostrel::object_id> parents);
    static git_command config_set(std::string key, std::string value, bool global);
    static git_command config_unset(std::string key, bool global);
    // A new branch at start_point (empty: HEAD), checked out.
    static git_command checkout_new_branch(std::string name, std::string start_point);
    static git_command fetch(fetch_mode mode, std::string remote);
    // mode: 0 plain, 1 force, 2 force with lease, 3 no verify.
    static git_command push(push_mode mode, std::string remote, std::string branch, bool set_upstream);
    static git_command interactive_edit_commit(edit_request request, graph_handle graph);

    // Appends the kind's arguments to `arguments` (which holds "git") and its own variables to
    // `environment`. False when a dedicated operation runs the kind instead, or when the
    // repository source completes it (unstage_all).
    bool build_arguments(std::vector<std::string>& arguments,
                         std::vector<environment_variable>& environment) const;

    // Why the command must not reach git (a name that git would read as an option, a stash
    // message longer than one argument can be), or empty.
    std::string refusal() const;
    // The longest stash message git can be given: Linux limits one argument to 128 KiB with its
    // terminating NUL.
    static constexpr size_t longest_stash_message = 128 * 1024 - 1;

    // Whether the words after "--" are paths that may run in several git processes when they do
    // not fit one command line. Names after "--" that belong together (a branch's old and new
    // name, a remote and its address) must reach one process.
    bool splits_paths() const;

    // Whether the command names files by their paths, which git would otherwise read as patterns
    // ("*.c" also staging "x.c") or pathspec magic (":a"). These run with GIT_LITERAL_PATHSPECS=1,
    // so every path names exactly that file and needs no escape.
    bool reads_literal_paths() const;

    // How the command history names a command that runs no git process of its own ("Stage
    // Hunk"); empty for one that always runs git with its arguments.
    std::string_view title() const;

    // What the rescan after the command reads.
    git_command_rescan rescan() const;
    // What the status line says while the command runs ("Merging", "Pushing main to origin").
    std::string activity() const;
    git_command_failure_hint failure_hint() const;

    // Where the "-m" of a message of any size (a commit's or a tag's) stands in `arguments` as
    // build_arguments made them, so that it can travel to git through a file; 0 when it has none.
    size_t message_option(const std::vector<std::string>& arguments) const;
};

// "-c" "gc.auto=0": the commands that make many objects leave collecting them to later.
void add_no_auto_gc(std::vector<std::string>& arguments);
