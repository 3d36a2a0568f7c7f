// The upstream and remote URL commands and their steps.
#include "corvane/commands/network/upstream_commands.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/commands/browse_page/missing_arguments.h"
#include "corvane/commands/browse_page/page_queries.h"

#include <utility>

namespace {

// Shared by the visibility checks of both upstream commands. Three local branches and no remote
// ones give false, since there is nothing to track.
bool has_local_and_remote_branches(const browse_refs_state& page) {
    return !page.local_branches.empty() && !page.remote_branches.empty();
}

} // namespace

// Limits the inherited picker to local branches. The flag is set in the body because a
// constructor's initializer list cannot name a member of a base class.
set_upstream_command::branch_input_handler::branch_input_handler(std::optional<command_reads> page)
    : select_branch_input_handler(page, "branch") {
    skip_remote = true;
}

// Keeps the branch name as listed, unlike the upstream step, which adds a prefix.
value set_upstream_command::branch_input_handler::item_value(int32_t, const std::string& text) {
    return value(text);
}

// Leads from the branch to its upstream. The picker opens on the upstream that the chosen branch
// has now, which is why the branch is read back from the arguments here.
next_step set_upstream_command::branch_input_handler::next_input(const value& args) {
    if (find_plain_string(args, "upstream"))
        return next_step::done();
    std::string branch;
    // The context is empty because this overload receives none.
    find_expanded_string(args, {}, "branch", branch);
    return next_step::to(
        std::make_unique<upstream_input_handler>(page_, branch_upstream_ref(*page_, branch)));
}

// The mirror of the branch step: local branches are left out, so that only remote ones can be
// picked.
set_upstream_command::upstream_input_handler::upstream_input_handler(std::optional<command_reads> page,
                                                                     std::string preselect)
    : select_branch_input_handler(page, "upstream", std::move(preselect)) {
    skip_local = true;
}

// The item "origin/main" is stored as "refs/remotes/origin/main". The prefix lets run recognize it
// as a full ref name and shorten it again.
value set_upstream_command::upstream_input_handler::item_value(int32_t, const std::string& text) {
    return value("refs/remotes/" + text);
}

const char* set_upstream_command::caption(const value&, inline_buffer* buffer) const {
    return write_caption("Set Upstream Tracking Branch", buffer);
}

// Both names must be found and non-empty. An argument that is present but expands to nothing is
// treated like an absent one, so git never gets a blank name from here.
void set_upstream_command::run(const value& args, const context_variable_map& context) {
    std::string branch, upstream;
    if (!find_expanded_string(args, context, "branch", branch) ||
        !find_expanded_string(args, context, "upstream", upstream) || branch.empty() || upstream.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    // A full remote branch name goes to git by its short name; anything else as given.
    const ostrel::parsed_ref ref = ostrel::parse_ref(substring(upstream));
    // The ref was parsed from the text of upstream, so to_string() must build its own string
    // before the assignment replaces that text. The ref is not read after this.
    if (ref.kind != ostrel::ref_kind::other)
        upstream = ref.name.to_string();
    post(browse_messages::run_git_command{{set_upstream_payload{std::move(branch), std::move(upstream)}}});
}

bool set_upstream_command::is_visible_in_context(const value&, const context_variable_map&) const {
    return has_local_and_remote_branches(*page_);
}

// Asks in a fixed order, branch first, because the upstream step needs the branch to find its
// preselected entry. With "branch" given and "upstream" missing, the first step is skipped; with
// both, no step is left.
std::unique_ptr<command_input_handler>
set_upstream_command::input_in_context(const value& args, const context_variable_map& context) {
    std::string branch;
    if (!find_expanded_string(args, context, "branch", branch))
        return std::make_unique<branch_input_handler>(page_);
    if (find_plain_string(args, "upstream"))
        return nullptr;
    return std::make_unique<upstream_input_handler>(page_, branch_upstream_ref(*page_, branch));
}

unset_upstream_command::branch_input_handler::branch_input_handler(std::optional<command_reads> page)
    : select_branch_input_handler(page, "branch") {
    skip_remote = true;
}

// Leaves out branches without a configured remote, as they have no upstream to unset. The
// visibility check applies the same test to a branch that is already named.
bool unset_upstream_command::branch_input_handler::is_excluded(ostrel::ref_kind,
                                                               const page_ref& candidate) const {
    return branch_remote(*page_, candidate.name).empty();
}

const char* unset_upstream_command::caption(const value&, inline_buffer* buffer) const {
    return write_caption("Unset Upstream Tracking Branch", buffer);
}

void unset_upstream_command::run(const value& args, const context_variable_map& context) {
    std::string branch;
    if (!find_expanded_string(args, context, "branch", branch) || branch.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    post(browse_messages::run_git_command{{branch_payload{std::move(branch)}}});
}

// With no branch named, the command stays visible as long as both branch lists have entries, since
// the picker can still ask for one. With a branch named, it shows only if that branch has a
// remote.
bool unset_upstream_command::is_visible_in_context(const value& args,
                                                   const context_variable_map& context) const {
    if (!has_local_and_remote_branches(*page_))
        return false;
    std::string branch;
    if (!find_expanded_string(args, context, "branch", branch) || branch.empty())
        return true;
    // The lookup goes by short name, as in is_excluded, so "refs/heads/main" has to become "main"
    // first.
    const ostrel::parsed_ref ref = ostrel::parse_ref(substring(branch));
    return !branch_remote(*page_, ref.name.to_string()).empty();
}

std::unique_ptr<command_input_handler>
unset_upstream_command::input_in_context(const value& args, const context_variable_map& context) {
    std::string branch;
    if (find_expanded_string(args, context, "branch", branch))
        return nullptr;
    return std::make_unique<branch_input_handler>(page_);
}

// Works out the next step from the arguments alone: no remote gives the remote picker, a remote
// without a URL gives the URL step, and both give null. It therefore serves as the command's entry
// point and again after the remote is picked.
std::unique_ptr<command_input_handler> next_remote_url_step(std::optional<command_reads> page,
                                                            const value& args,
                                                            const context_variable_map& context) {
    std::string remote, url;
    if (!find_expanded_string(args, context, "remote", remote))
        return std::make_unique<update_remote_url_command::set_remote_url_remote_input_handler>(page);
    if (find_expanded_string(args, context, "url", url))
        return nullptr;
    // For "origin" this reads the key "remote.origin.url", the same one that run writes, so the
    // user edits the current value.
    return std::make_unique<update_remote_url_command::set_remote_url_url_input_handler>(
        config_text(*page, "remote." + remote + ".url"));
}

next_step update_remote_url_command::set_remote_url_remote_input_handler::next_input_in_context(
    const value& args, const context_variable_map& context) {
    return next_step::to(next_remote_url_step(page_, args, context));
}

// Checks for empty texts as well as missing ones: an empty remote would produce the key
// "remote..url", and an empty URL would overwrite the configured one.
void update_remote_url_command::run(const value& args, const context_variable_map& context) {
    std::string remote, url;
    if (!find_expanded_string(args, context, "remote", remote) ||
        !find_expanded_string(args, context, "url", url) || remote.empty() || url.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    post(browse_messages::run_git_command{git_command::config_set("remote." + remote + ".url", url, false)});
}

std::unique_ptr<command_input_handler>
update_remote_url_command::input_in_context(const value& args, const context_variable_map& context) {
    return next_remote_url_step(page_, args, context);
}
