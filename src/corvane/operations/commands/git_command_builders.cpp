// The git_command builders page updates and repository commands use.
#include "corvane/operations/commands/git_command.h"

#include <utility>

// Each builder wraps one payload in a git_command, and the payload's type selects the variant
// alternative and so the kind. Nothing is run or checked here: refusal() and build_arguments()
// look at the values later.
git_command git_command::add(std::vector<std::string> paths) {
    return {stage_files_payload{std::move(paths)}};
}

git_command git_command::commit(commit_mode mode, std::string message, bool no_verify) {
    return {commit_payload{mode, std::move(message), no_verify}};
}

git_command git_command::edit_commit(ostrel::object_id commit, graph_handle graph, std::string message,
                                     std::string committer_name, std::string committer_email,
                                     ostrel::packed_time committer_date,
                                     std::vector<ostrel::object_id> parents) {
    // Fields are filled by position: swapping the committer's name and email, both strings, would
    // still compile.
    return {edit_commit_payload{commit, graph, std::move(message), std::move(committer_name),
                                std::move(committer_email), committer_date, std::move(parents)}};
}

git_command git_command::config_set(std::string key, std::string value, bool global) {
    return {set_config_payload{std::move(key), std::move(value), global}};
}

git_command git_command::config_unset(std::string key, bool global) {
    return {unset_config_payload{std::move(key), global}};
}

git_command git_command::checkout_new_branch(std::string name, std::string start_point) {
    // A create_branch command, not a checkout one: checkout_payload has no room for a start point.
    return {create_branch_payload{std::move(name), std::move(start_point)}};
}

git_command git_command::fetch(fetch_mode mode, std::string remote) {
    // Pulls are built here too: pull_rebase (8) gives the same kind as a plain fetch, told apart
    // by mode.
    return {fetch_or_pull_payload{mode, std::move(remote)}};
}

git_command git_command::push(push_mode mode, std::string remote, std::string branch, bool set_upstream) {
    // The branch becomes the payload's refspec.
    return {push_payload{mode, std::move(remote), std::move(branch), set_upstream}};
}

git_command git_command::interactive_edit_commit(edit_request request, graph_handle graph) {
    // Which edit is meant lies in request.sub_kind, not in the command's kind.
    return {interactive_edit_payload{std::move(request), graph}};
}
