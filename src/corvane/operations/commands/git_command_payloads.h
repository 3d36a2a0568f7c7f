// The payload of each git command kind: one type per kind, which names its kind, so that a command
// is its payload and the two cannot disagree. Kinds with the same fields share a shape, made a type
// of its own per kind by the kind it carries.
#pragma once

#include "corvane/operations/commands/diff_selection.h"
#include "corvane/operations/commands/fetch_mode.h"
#include "corvane/operations/commands/file_diff_key.h"
#include "corvane/operations/commands/git_command_kind.h"
#include "corvane/operations/graph/graph_handle.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/packed_time.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A kind with nothing to say beyond what it is.
template <git_command_kind kind>
struct no_payload_of {
    static constexpr git_command_kind command_kind = kind;
    bool operator==(const no_payload_of&) const = default;
};
using unstage_all_payload = no_payload_of<git_command_kind::unstage_all>;
using revert_abort_payload = no_payload_of<git_command_kind::revert_abort>;
using merge_abort_payload = no_payload_of<git_command_kind::merge_abort>;
using rebase_abort_payload = no_payload_of<git_command_kind::rebase_abort>;
using rebase_continue_payload = no_payload_of<git_command_kind::rebase_continue>;
using rebase_skip_payload = no_payload_of<git_command_kind::rebase_skip>;
using clear_stashes_payload = no_payload_of<git_command_kind::clear_stashes>;
using cherry_pick_abort_payload = no_payload_of<git_command_kind::cherry_pick_abort>;
using cherry_pick_continue_payload = no_payload_of<git_command_kind::cherry_pick_continue>;
using clean_working_dir_payload = no_payload_of<git_command_kind::clean_working_dir>;

// Paths relative to the work tree.
template <git_command_kind kind>
struct path_list_of {
    static constexpr git_command_kind command_kind = kind;
    std::vector<std::string> paths;
    bool operator==(const path_list_of&) const = default;
};
using stage_files_payload = path_list_of<git_command_kind::stage_files>;
using unstage_files_payload = path_list_of<git_command_kind::unstage_files>;
using discard_files_payload = path_list_of<git_command_kind::discard_files>;
using delete_files_payload = path_list_of<git_command_kind::delete_files>;

// stage_all: only files git already tracks.
struct stage_all_payload {
    static constexpr git_command_kind command_kind = git_command_kind::stage_all;
    bool tracked_only = false;
    bool operator==(const stage_all_payload&) const = default;
};

// The side of a conflicted file to check out.
enum class conflict_side : int32_t { ours = 0, theirs = 1 };

// checkout_conflict_side
struct conflict_side_payload {
    static constexpr git_command_kind command_kind = git_command_kind::checkout_conflict_side;
    std::string path;
    conflict_side side = conflict_side::ours;
    bool operator==(const conflict_side_payload&) const = default;
};

// discard_all
struct discard_all_payload {
    static constexpr git_command_kind command_kind = git_command_kind::discard_all;
    bool force = false;
    bool operator==(const discard_all_payload&) const = default;
};

enum class commit_mode : int32_t {
    plain = 0,
    amend = 1,       // the message replaces HEAD's; an empty one keeps it
    allow_empty = 2, // a commit with no changes
};

// commit
struct commit_payload {
    static constexpr git_command_kind command_kind = git_command_kind::commit;
    commit_mode mode = commit_mode::plain;
    std::string message;
    bool no_verify = false;
    bool operator==(const commit_payload&) const = default;
};

// create_patch: the patch of one commit (against "from", or its parent) or of the work tree.
struct create_patch_payload {
    static constexpr git_command_kind command_kind = git_command_kind::create_patch;
    std::string output_path;
    ostrel::object_id commit;
    ostrel::object_id from_commit;
    std::string path_filter;
    bool against_index = false;
    bool operator==(const create_patch_payload&) const = default;
};

// apply_patch
struct apply_patch_payload {
    static constexpr git_command_kind command_kind = git_command_kind::apply_patch;
    std::string patch_file;
    bool operator==(const apply_patch_payload&) const = default;
};

// edit_commit: a new message for a commit, written with the committer given.
struct edit_commit_payload {
    static constexpr git_command_kind command_kind = git_command_kind::edit_commit;
    ostrel::object_id commit;
    graph_handle graph; // the page's, lent to the operation
    std::string message;
    std::string committer_name;
    std::string committer_email;
    ostrel::packed_time committer_date = 0;
    std::vector<ostrel::object_id> parents;
    bool operator==(const edit_commit_payload&) const = default;
};

// revert_commit: parent is the mainline parent, used when above 0.
struct revert_commit_payload {
    static constexpr git_command_kind command_kind = git_command_kind::revert_commit;
    std::vector<ostrel::object_id> commits;
    int32_t parent = 0;
    bool operator==(const revert_commit_payload&) const = default;
};

// checkout: a ref as the user named it; delete_tag: a full ref name.
template <git_command_kind kind>
struct ref_of {
    static constexpr git_command_kind command_kind = kind;
    std::string ref;
    bool operator==(const ref_of&) const = default;
};
using checkout_payload = ref_of<git_command_kind::checkout>;
using delete_tag_payload = ref_of<git_command_kind::delete_tag>;

// create_branch: the start point may be empty.
struct create_branch_payload {
    static constexpr git_command_kind command_kind = git_command_kind::create_branch;
    std::string name;
    std::string start_point;
    bool operator==(const create_branch_payload&) const = default;
};

enum class branch_delete_mode : int32_t {
    merged_only = 0, // git refuses a branch with unmerged work
    force = 1,       // deletes unmerged work too
};

// delete_branch: a full ref name.
struct delete_branch_payload {
    static constexpr git_command_kind command_kind = git_command_kind::delete_branch;
    std::string ref;
    branch_delete_mode force = branch_delete_mode::merged_only;
    bool operator==(const delete_branch_payload&) const = default;
};

// delete_remote_branch
struct remote_branch_payload {
    static constexpr git_command_kind command_kind = git_command_kind::delete_remote_branch;
    std::string remote;
    std::string branch;
    bool operator==(const remote_branch_payload&) const = default;
};

template <git_command_kind kind>
struct rename_of {
    static constexpr git_command_kind command_kind = kind;
    std::string old_name;
    std::string new_name;
    bool operator==(const rename_of&) const = default;
};
using rename_branch_payload = rename_of<git_command_kind::rename_branch>;
using rename_remote_payload = rename_of<git_command_kind::rename_remote>;

// merge_branch
struct merge_payload {
    static constexpr git_command_kind command_kind = git_command_kind::merge_branch;
    std::string ref;
    bool no_commit = false;
    bool no_fast_forward = false;
    bool squash = false;
    bool allow_unrelated_histories = false;
    bool operator==(const merge_payload&) const = default;
};

// rebase_branch
struct rebase_payload {
    static constexpr git_command_kind command_kind = git_command_kind::rebase_branch;
    std::string onto;
    bool autostash = false;
    bool operator==(const rebase_payload&) const = default;
};

struct fetch_or_pull_payload {
    static constexpr git_command_kind command_kind = git_command_kind::fetch_or_pull;
    fetch_mode mode = fetch_mode::fetch;
    std::string remote; // may be empty
    bool operator==(const fetch_or_pull_payload&) const = default;
};

// The numbers are the order of the push command's mode texts.
enum class push_mode : int32_t {
    plain = 0,
    force = 1,
    force_with_lease = 2,
    no_verify = 3,
};

// push
struct push_payload {
    static constexpr git_command_kind command_kind = git_command_kind::push;
    push_mode mode = push_mode::plain;
    std::string remote;
    std::string refspec;
    bool set_upstream = false;
    bool operator==(const push_payload&) const = default;
};

// add_remote
struct add_remote_payload {
    static constexpr git_command_kind command_kind = git_command_kind::add_remote;
    std::string name;
    std::string url;
    bool operator==(const add_remote_payload&) const = default;
};

// delete_remote
struct remote_name_payload {
    static constexpr git_command_kind command_kind = git_command_kind::delete_remote;
    std::string name;
    bool operator==(const remote_name_payload&) const = default;
};

enum class reset_mode : int32_t {
    soft = 0,  // HEAD only
    mixed = 1, // HEAD and the index
    hard = 2,  // HEAD, the index and the work tree, local changes lost
    keep = 3,  // HEAD and the work tree, local changes kept (an undo or redo)
};

// reset
struct reset_payload {
    static constexpr git_command_kind command_kind = git_command_kind::reset;
    ostrel::object_id commit;
    reset_mode mode = reset_mode::soft;
    bool operator==(const reset_payload&) const = default;
};

// reset_to_reflog: HEAD back to a state of its reflog, with GIT_REFLOG_ACTION when the action is
// not empty. A branch checks that branch out (a state whose HEAD was on it; no branch moves); else a
// commit that is not zero is reset to in the mode (the id an entry recorded still names its state
// after the reflog has grown); else HEAD@{index} in the mode.
struct reset_to_reflog_payload {
    static constexpr git_command_kind command_kind = git_command_kind::reset_to_reflog;
    std::string reflog_action;
    int32_t index = 0;
    reset_mode mode = reset_mode::soft;
    ostrel::object_id commit;
    std::string branch;
    bool operator==(const reset_to_reflog_payload&) const = default;
};

// The chosen lines of one file's diff.
template <git_command_kind kind>
struct hunk_selection_of {
    static constexpr git_command_kind command_kind = kind;
    file_diff_key key;
    std::vector<diff_line_bounds> bounds;
    bool operator==(const hunk_selection_of&) const = default;
};
using stage_hunk_payload = hunk_selection_of<git_command_kind::stage_hunk>;
using discard_hunk_payload = hunk_selection_of<git_command_kind::discard_hunk>;
using cherry_pick_hunk_payload = hunk_selection_of<git_command_kind::cherry_pick_hunk>;
using revert_hunk_payload = hunk_selection_of<git_command_kind::revert_hunk>;

// One file of a commit: its blobs in the commit's parent and in the commit.
template <git_command_kind kind>
struct file_pick_of {
    static constexpr git_command_kind command_kind = kind;
    ostrel::object_id from_commit;
    ostrel::object_id to_commit;
    std::string from_path;
    std::string to_path;
    bool operator==(const file_pick_of&) const = default;
};
using cherry_pick_file_payload = file_pick_of<git_command_kind::cherry_pick_file>;
using revert_file_payload = file_pick_of<git_command_kind::revert_file>;

// stash
struct stash_payload {
    static constexpr git_command_kind command_kind = git_command_kind::stash;
    bool include_untracked = false;
    bool keep_index = false;
    bool staged = false;
    std::string message; // may be empty
    bool operator==(const stash_payload&) const = default;
};

// stash@{index}.
template <git_command_kind kind>
struct stash_index_of {
    static constexpr git_command_kind command_kind = kind;
    int32_t index = 0;
    bool operator==(const stash_index_of&) const = default;
};
using pop_stash_payload = stash_index_of<git_command_kind::pop_stash>;
using apply_stash_payload = stash_index_of<git_command_kind::apply_stash>;
using drop_stash_payload = stash_index_of<git_command_kind::drop_stash>;

// The mode a file is given, numbered as the diff's mode kinds.
enum class file_mode_change : int32_t {
    regular = int32_t(file_mode_kind::regular),
    symbolic_link = int32_t(file_mode_kind::symlink),
    executable = int32_t(file_mode_kind::executable),
};

// A submodule's kind is no mode a file can be given: like a regular file's, it asks for a plain file.
inline file_mode_change file_mode_change_to(file_mode_kind kind) {
    switch (kind) {
    case file_mode_kind::symlink:
        return file_mode_change::symbolic_link;
    case file_mode_kind::executable:
        return file_mode_change::executable;
    case file_mode_kind::regular:
    case file_mode_kind::submodule:
        return file_mode_change::regular;
    }
    return file_mode_change::regular;
}

// update_file_mode: any mode but a symbolic link or executable gives a plain file. With the
// working-directory id the work tree's file changes instead of the index entry.
struct file_mode_payload {
    static constexpr git_command_kind command_kind = git_command_kind::update_file_mode;
    ostrel::object_id id;
    file_mode_change mode = file_mode_change::regular;
    std::string path;
    bool operator==(const file_mode_payload&) const = default;
};

// cherry_pick: without commit the result is left uncommitted; parent is the mainline, used when
// above 0.
struct cherry_pick_payload {
    static constexpr git_command_kind command_kind = git_command_kind::cherry_pick;
    std::vector<ostrel::object_id> commits;
    bool commit = true;
    int32_t parent = 0;
    bool record_origin = false;
    bool operator==(const cherry_pick_payload&) const = default;
};

// set_config
struct set_config_payload {
    static constexpr git_command_kind command_kind = git_command_kind::set_config;
    std::string key;
    std::string value;
    bool global = false;
    bool operator==(const set_config_payload&) const = default;
};

// unset_config
struct unset_config_payload {
    static constexpr git_command_kind command_kind = git_command_kind::unset_config;
    std::string key;
    bool global = false;
    bool operator==(const unset_config_payload&) const = default;
};

// create_tag: annotated when asked or when there is a message.
struct create_tag_payload {
    static constexpr git_command_kind command_kind = git_command_kind::create_tag;
    ostrel::object_id target;
    std::string name;
    std::string message;
    bool annotated = false;
    bool operator==(const create_tag_payload&) const = default;
};

// delete_remote_ref: a full ref name and the remote it goes from.
struct remote_ref_payload {
    static constexpr git_command_kind command_kind = git_command_kind::delete_remote_ref;
    std::string ref;
    std::string remote;
    bool operator==(const remote_ref_payload&) const = default;
};

// add_submodule: the name may be empty.
struct add_submodule_payload {
    static constexpr git_command_kind command_kind = git_command_kind::add_submodule;
    std::string url;
    std::string name;
    bool operator==(const add_submodule_payload&) const = default;
};

// Which submodules a submodule command reaches.
enum class submodule_reach : int32_t {
    one_path = 0,  // the submodule at the path
    recursive = 1, // every submodule, nested ones too
};

// update_submodule
struct update_submodule_payload {
    static constexpr git_command_kind command_kind = git_command_kind::update_submodule;
    submodule_reach mode = submodule_reach::one_path;
    bool init = false;
    std::string path;
    bool operator==(const update_submodule_payload&) const = default;
};

// sync_submodule
struct sync_submodule_payload {
    static constexpr git_command_kind command_kind = git_command_kind::sync_submodule;
    submodule_reach mode = submodule_reach::one_path;
    std::string path;
    bool operator==(const sync_submodule_payload&) const = default;
};

// custom: the user's own arguments, run as written.
struct custom_payload {
    static constexpr git_command_kind command_kind = git_command_kind::custom;
    std::vector<std::string> arguments;
    bool operator==(const custom_payload&) const = default;
};

// A git flow branch kind; gitflow::branch_kind_name gives git flow's word for it.
enum class gitflow_branch_kind : uint32_t {
    master = 0,
    develop = 1,
    feature = 2,
    bugfix = 3,
    release = 4,
    hotfix = 5,
    support = 6,
    other = 7,
};

// gitflow_start: the base may be empty.
struct gitflow_start_payload {
    static constexpr git_command_kind command_kind = git_command_kind::gitflow_start;
    gitflow_branch_kind kind = gitflow_branch_kind::master;
    std::string name;
    std::string base;
    bool operator==(const gitflow_start_payload&) const = default;
};

// gitflow_finish: the message may be empty.
struct gitflow_finish_payload {
    static constexpr git_command_kind command_kind = git_command_kind::gitflow_finish;
    gitflow_branch_kind kind = gitflow_branch_kind::master;
    std::string name;
    std::string message;
    bool operator==(const gitflow_finish_payload&) const = default;
};

// A git flow branch.
template <git_command_kind command>
struct gitflow_branch_of {
    static constexpr git_command_kind command_kind = command;
    gitflow_branch_kind kind = gitflow_branch_kind::master;
    std::string name;
    bool operator==(const gitflow_branch_of&) const = default;
};
using gitflow_publish_payload = gitflow_branch_of<git_command_kind::gitflow_publish>;
using gitflow_rebase_payload = gitflow_branch_of<git_command_kind::gitflow_rebase>;

// What an interactive edit does; a value past edit_contents does nothing.
enum class commit_edit_action_kind : uint32_t {
    move_up = 0,   // the commit one place towards HEAD
    move_down = 1, // one place away from HEAD
    squash = 2,    // the listed commits into the target
    fixup = 3,
    drop = 4,          // the listed commits
    edit_contents = 5, // undone, its changes staged to be committed again
};

struct edit_request {
    commit_edit_action_kind sub_kind = commit_edit_action_kind::move_up;
    ostrel::object_id commit; // moves, edit; the target of squash and fixup
    std::vector<ostrel::object_id> commits;
    bool operator==(const edit_request&) const = default;
};

// interactive_edit_commit
struct interactive_edit_payload {
    static constexpr git_command_kind command_kind = git_command_kind::interactive_edit_commit;
    edit_request request;
    graph_handle graph; // the page's, lent to the operation
    bool operator==(const interactive_edit_payload&) const = default;
};

// set_upstream
struct set_upstream_payload {
    static constexpr git_command_kind command_kind = git_command_kind::set_upstream;
    std::string branch;
    std::string upstream;
    bool operator==(const set_upstream_payload&) const = default;
};

// unset_upstream
struct branch_payload {
    static constexpr git_command_kind command_kind = git_command_kind::unset_upstream;
    std::string branch;
    bool operator==(const branch_payload&) const = default;
};

struct git_command;

// add_safe_directory: the directory to trust, and the command that met git's refusal and runs
// again once the directory is trusted (null: none). Equal when both reruns are equal commands.
struct safe_directory_payload {
    static constexpr git_command_kind command_kind = git_command_kind::add_safe_directory;
    std::string path;
    std::shared_ptr<const git_command> rerun;
    bool operator==(const safe_directory_payload& other) const;
};
