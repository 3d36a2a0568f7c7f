// The branch commands and their steps.
#include "corvane/commands/branch/branch_commands.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/commands/arguments/ref_names.h"
#include "corvane/commands/browse_page/confirmation.h"
#include "corvane/commands/browse_page/missing_arguments.h"
#include "corvane/commands/browse_page/page_queries.h"
#include "corvane/operations/graph/ancestry.h"

#include <algorithm>
#include <utility>

namespace {

// Turns arguments from a menu or an input prompt into git command records and posts them as
// messages to the browse page. A command's run reads its arguments, expanded against the context
// where variables may occur, and asks for the missing ones instead of posting when a required one
// is empty. The input handlers gather those arguments one step at a time, and each step reads what
// earlier steps left in args. Checkout and branch creation can pass through a revert question,
// while deletion has its own confirmation and checks the merge state again when it finally runs.
// Visibility and suggested names come from the refs of the shared page.
const char* kind_word(ostrel::ref_kind kind) {
    switch (kind) {
    case ostrel::ref_kind::remote_branch:
        return "remote branch";
    case ostrel::ref_kind::tag:
        return "tag";
    case ostrel::ref_kind::stash:
        return "stash";
    case ostrel::ref_kind::local_branch:
    case ostrel::ref_kind::other:
        break;
    }
    return "branch";
}

// The comparison is exact, so a caller must pass the short form the list holds, such as
// "feature/x" and not "refs/heads/feature/x".
bool has_branch(const std::vector<page_ref>& refs, const std::string& name) {
    return std::any_of(refs.begin(), refs.end(), [&](const page_ref& ref) { return ref.name == name; });
}

// Works on the text alone and does not look at the page, unlike resolve_ref_name, so it cannot
// tell what kind of ref an already short name is. The result is a string of its own and does not
// depend on ref staying alive.
std::string short_name(const std::string& ref) {
    return ostrel::parse_ref(substring(ref)).name.to_string();
}

} // namespace

// The upstream test comes first and settles the matter when there is an upstream. A local branch 2
// commits ahead of its upstream is unmerged even if HEAD contains it, and one 0 commits ahead is
// merged even if HEAD does not. Every kind other than a remote branch is treated as a local one
// here.
bool branch_not_fully_merged(const ostrel::owning_parsed_ref& ref, const branch_merge_reads& page) {
    const bool remote = ref.kind == ostrel::ref_kind::remote_branch;
    if (!remote) {
        const branch_upstream_counts upstream = page.mode.lock_graph().find_branch_upstream(ref.name);
        if (!upstream.upstream.empty())
            return upstream.ahead != 0;
    }
    // A zero HEAD id gives no history to search, so nothing can be reported as unmerged.
    if (ostrel::object_id_is_zero(page.repository.head))
        return false;
    // ref.name is a short name, so the kind has to choose the list. The same text could otherwise
    // match an entry of the other list.
    const std::vector<page_ref>& refs = remote ? page.refs.remote_branches : page.refs.local_branches;
    const auto found = std::find_if(refs.begin(), refs.end(),
                                    [&](const page_ref& candidate) { return candidate.name == ref.name; });
    // Without an entry on the page there is no commit id to test, and the answer is false.
    if (found == refs.end())
        return false;
    // Only a definite not_reachable counts as unmerged. An undecided walk gives false, so callers
    // then show the plain delete question and use the merged_only mode.
    return page.mode.cached_reachability(page.repository.head, found->id) == not_reachable;
}

// The checkout flag only picks the title and button of the question; the record is the same either
// way. It is moved into exactly one message, which is why the first branch must return.
void post_with_revert_check(const browse_page_post& post, const browse_repository_state& page, bool checkout,
                            git_command record) {
    if (!revert_in_progress(page)) {
        post(browse_messages::run_git_command{std::move(record)});
        return;
    }
    post(browse_messages::confirm_git_command{"This will abort the in-progress revert and clear the revert "
                                              "message.\n\nAre you sure you want to continue?",
                                              checkout ? "Confirm Checkout Branch" : "Confirm Create Branch",
                                              checkout ? "Checkout Branch" : "Create Branch",
                                              std::move(record)});
}

next_step
checkout_command::checkout_input_handler::next_input_in_context(const value& args,
                                                                const context_variable_map& context) {
    // The picked text may be a full or a short name, so it is resolved against the page before its
    // kind decides the next step. A local branch is checked out as it is and needs no further
    // choice, while any other kind leads to the question whether to create a local branch.
    const ostrel::owning_parsed_ref ref = resolve_ref_name(*page_, expanded_text(args, context, "branch"));
    if (ref.kind == ostrel::ref_kind::local_branch)
        return next_step::done();
    return next_step::to(std::make_unique<checkout_options_input_handler>(ref.kind));
}

int32_t checkout_command::checkout_options_input_handler::items(const value& args,
                                                                const context_variable_map&,
                                                                input_items& out) {
    // Kept without the tab and the hint after it, because the same label is used again below to
    // name the preselected row.
    const std::string checkout_row = std::string("Checkout commit on ") + kind_word(kind_);
    // The order of the two rows is a contract with item_value: row 0 becomes create_branch false
    // and row 1 becomes true.
    out.items.push_back({checkout_row + "\t(runs git checkout)", "quick_panel_label command"});
    out.items.push_back({"Create local branch\t(runs git checkout -b)", "quick_panel_label command"});
    out.selected = 0;
    // A create_branch value that is already in the arguments decides the text. A value that is not
    // a boolean is ignored.
    if (const value* given = find_member(args, "create_branch"); given && given->is_boolean())
        out.text = given->boolean_value() ? "Create local branch" : checkout_row;
    return 1;
}

next_step checkout_command::checkout_options_input_handler::next_input(const value& args) {
    // A plain checkout needs no name, so the steps end unless create_branch is true.
    if (!read_bool(args, "create_branch", false))
        return next_step::done();
    // The short name serves twice: its part after the first "/" becomes the suggested name, and
    // the whole of it is shown as the base. "origin/feature/x" suggests "feature/x" based on
    // "origin/feature/x", while a tag "v1" has no "/" and suggests nothing.
    const std::string ref = short_name(plain_text(args, "branch"));
    return next_step::to(
        std::make_unique<new_local_branch_name_input_handler>(remote_branch_local_name(ref), ref));
}

// Must stay in step with the row order in items: index 1 is the row that creates a branch.
value checkout_command::checkout_options_input_handler::item_value(int32_t index, const std::string&) {
    return value(index == 1);
}

// Hands back the value only when it is a boolean, the same test items uses, so that the two agree
// on whether a choice was already made.
value checkout_command::checkout_options_input_handler::initial_value(const value& args,
                                                                      const context_variable_map&) {
    const value* given = find_member(args, "create_branch");
    return given && given->is_boolean() ? *given : value();
}

input_preview checkout_command::new_local_branch_name_input_handler::preview(const value& entry) {
    if (!entry.is_string())
        return {};
    // Shows the name after cleaning, as run will use it: typing " my branch " previews
    // "my-branch".
    return {"Create new branch " + branch_name_from_input(entry.string_value()) + " based on " +
                ref_short_name_,
            true};
}

const char* checkout_command::caption_in_context(const value& args, const context_variable_map& context,
                                                 inline_buffer* buffer) const {
    const std::string branch = expanded_text(args, context, "branch");
    // The new name is cleaned the same way as in run, so the caption names the branch that would
    // be created.
    if (read_bool(args, "create_branch", false))
        return write_caption("Create new branch " + branch_name_from_input(plain_text(args, "new_name")) +
                                 " based on " + branch,
                             buffer);
    return write_caption("Checkout " + branch, buffer);
}

void checkout_command::run(const value& args, const context_variable_map& context) {
    std::string branch = expanded_text(args, context, "branch");
    const bool create = read_bool(args, "create_branch", false);
    const std::string new_name =
        create ? branch_name_from_input(plain_text(args, "new_name")) : std::string();
    // The new name is required only when a branch is created. A name made of blanks alone is empty
    // after cleaning and is therefore asked for again.
    if (branch.empty() || (create && new_name.empty())) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    // "refs/heads/main" is cut to "main", because git checkout with the full ref name would detach
    // HEAD instead of switching to the branch. Other kinds keep the text they came with. to_string
    // builds the new text before branch, which the parse was made from, is overwritten.
    if (const ostrel::parsed_ref ref = ostrel::parse_ref(substring(branch));
        ref.kind == ostrel::ref_kind::local_branch)
        branch = ref.name.to_string();
    if (create) {
        post_with_revert_check(post_, *page_, false, git_command::checkout_new_branch(new_name, branch));
        return;
    }
    post_with_revert_check(post_, *page_, true, {checkout_payload{std::move(branch)}});
}

// A branch given in the arguments is enough. Without one, at least one branch list must be both
// allowed by its flag and not empty; tags do not count, so a page with tags alone hides the
// command.
bool checkout_command::is_visible(const value& args) const {
    if (find_plain_string(args, "branch"))
        return true;
    return (read_bool(args, "remote_refs", true) && !page_->refs().remote_branches.empty()) ||
           (read_bool(args, "local_refs", true) && !page_->refs().local_branches.empty());
}

std::unique_ptr<command_input_handler>
checkout_command::input_in_context(const value& args, const context_variable_map& context) {
    // Names a local branch to start on, and matters only when the arguments give no "branch".
    const std::string selection = plain_text(args, "selection");
    std::string branch;
    const bool given = find_expanded_string(args, context, "branch", branch);
    // A short name from a menu is classified first, so that its row is selected as well.
    if (given && resolve_ref_name(*page_, branch).kind != ostrel::ref_kind::other)
        branch = resolve_ref_name(*page_, branch).full_name();
    // The initial row is written as a full ref name. A given "origin/x" that the page knows as a
    // remote branch starts on that remote branch, a selection "main" starts on "refs/heads/main",
    // and with neither the text is empty. A given name that resolves to no known ref is passed on
    // unchanged.
    auto step = std::make_unique<checkout_input_handler>(page_, "branch",
                                                         given               ? branch
                                                         : selection.empty() ? std::string()
                                                                             : "refs/heads/" + selection);
    // Each kind of ref is offered unless its flag is set to false.
    step->skip_local = !read_bool(args, "local_refs", true);
    step->skip_remote = !read_bool(args, "remote_refs", true);
    step->skip_tags = !read_bool(args, "tag_refs", true);
    // Set only for a branch from the arguments, not for one that came from "selection".
    step->prefill = given;
    return step;
}

const char* checkout_local_branch_command::caption_in_context(const value& args,
                                                              const context_variable_map& context,
                                                              inline_buffer* buffer) const {
    return write_caption("Checkout Local Branch " +
                             remote_branch_local_name(expanded_text(args, context, "remote_branch")),
                         buffer);
}

// Only the name after the first "/" is checked out: "origin/feature/x" becomes "feature/x". The
// command relies on is_visible_in_context having found a local branch of that name.
void checkout_local_branch_command::run(const value& args, const context_variable_map& context) {
    post(browse_messages::run_git_command{
        {checkout_payload{remote_branch_local_name(expanded_text(args, context, "remote_branch"))}}});
}

bool checkout_local_branch_command::is_visible_in_context(const value& args,
                                                          const context_variable_map& context) const {
    std::string remote_branch;
    // Without a remote branch there is no name to derive, so the command is hidden.
    if (!find_expanded_string(args, context, "remote_branch", remote_branch))
        return false;
    return has_branch(page_->refs().local_branches, remote_branch_local_name(remote_branch));
}

namespace {

// The name a new branch gets: "name", or the local name of "from" when that is empty.
std::string new_branch_name(const value& args, const context_variable_map& context) {
    std::string name = plain_text(args, "name");
    // A "from" without a "/", such as "main", yields an empty name here. run then asks for one
    // instead of reusing the name of the source branch.
    return name.empty() ? remote_branch_local_name(expanded_text(args, context, "from")) : name;
}

} // namespace

const char* create_branch_command::caption_in_context(const value& args, const context_variable_map& context,
                                                      inline_buffer* buffer) const {
    const std::string from = expanded_text(args, context, "from");
    // With no starting point there is nothing to name, so the caption that needs no context is
    // used.
    if (from.empty())
        return caption(args, buffer);
    return write_caption("Create Local Branch from " + from, buffer);
}

void create_branch_command::run(const value& args, const context_variable_map& context) {
    std::string branch = branch_name_from_input(new_branch_name(args, context));
    // Reached when no name could be derived from "from", and also for a "name" of blanks alone:
    // new_branch_name takes it as given, and cleaning then leaves nothing.
    if (branch.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    post_with_revert_check(
        post_, *page_, false,
        git_command::checkout_new_branch(std::move(branch), expanded_text(args, context, "from")));
}

bool create_branch_command::is_visible_in_context(const value& args,
                                                  const context_variable_map& context) const {
    const std::string name = new_branch_name(args, context);
    // An empty name keeps the command visible because the user can still be asked for one. A name
    // already in use hides it, since git checkout -b refuses to create a branch that exists.
    return name.empty() || !has_branch(page_->refs().local_branches, name);
}

std::unique_ptr<command_input_handler>
create_branch_command::input_in_context(const value& args, const context_variable_map& context) {
    // A null step means there is nothing left to ask.
    if (find_plain_string(args, "name"))
        return nullptr;
    return std::make_unique<branch_name_input_handler>(expanded_text(args, context, "prefix"), 0);
}

create_branch_from_remote_branch_command::select_remote_branch_input_handler::
    select_remote_branch_input_handler(std::optional<command_reads> page)
    : select_branch_input_handler(page, "from") {
    // Leaves out local branches, because the name step cuts everything up to the first "/" as the
    // remote's name.
    skip_local = true;
}

next_step
create_branch_from_remote_branch_command::select_remote_branch_input_handler::next_input(const value& args) {
    // A name that came with the arguments ends the steps after the branch is picked.
    if (find_plain_string(args, "name"))
        return next_step::done();
    // Shortening has to come before cutting: "refs/remotes/origin/x" becomes "origin/x" and then
    // "x". Cutting the full name first would leave "remotes/origin/x".
    return next_step::to(std::make_unique<branch_name_input_handler>(
        remote_branch_local_name(short_name(plain_text(args, "from"))), 1));
}

const char* create_branch_from_remote_branch_command::caption_in_context(const value& args,
                                                                         const context_variable_map& context,
                                                                         inline_buffer* buffer) const {
    return write_caption("Create Local Branch from " + expanded_text(args, context, "from"), buffer);
}

void create_branch_from_remote_branch_command::run(const value& args, const context_variable_map& context) {
    const std::string from = expanded_text(args, context, "from");
    // A starting value only; a "name" in the arguments takes its place on the next line.
    std::string branch = short_name(from);
    find_expanded_string(args, context, "name", branch);
    if (from.empty() || branch.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    post(browse_messages::run_git_command{git_command::checkout_new_branch(std::move(branch), from)});
}

bool create_branch_from_remote_branch_command::is_visible(const value&) const {
    return !page_->refs().remote_branches.empty();
}

std::unique_ptr<command_input_handler>
create_branch_from_remote_branch_command::input_in_context(const value& args,
                                                           const context_variable_map& context) {
    // The questions come in the order of their dependence: the remote branch first, since the
    // suggested name is derived from it, and then the name. When both are given there is no step.
    if (!find_plain_string(args, "from"))
        return std::make_unique<select_remote_branch_input_handler>(page_);
    if (!find_plain_string(args, "name"))
        return std::make_unique<branch_name_input_handler>(
            remote_branch_local_name(short_name(expanded_text(args, context, "from"))), 1);
    return nullptr;
}

const char* delete_branch_command::caption_in_context(const value& args, const context_variable_map& context,
                                                      inline_buffer* buffer) const {
    return write_caption("Delete " + short_name(expanded_text(args, context, "ref")), buffer);
}

void delete_branch_command::run(const value& args, const context_variable_map& context) {
    const std::string given = expanded_text(args, context, "ref");
    if (given.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    // A short name is classified against the page's refs: "origin/x" is the remote branch.
    const ostrel::owning_parsed_ref ref = resolve_ref_name(*page_, given);
    // The kind decides more than the wording: for a remote branch, "force" does not silence the
    // question, and post_delete also posts a deletion on the remote.
    const bool remote = ref.kind == ostrel::ref_kind::remote_branch;
    const bool force = read_bool(args, "force", false);
    // The page object is passed three times because it converts to each of the three parts the
    // check reads. This result only shapes the question; post_delete computes its own.
    const bool unmerged = branch_not_fully_merged(ref, {*page_, *page_, *page_});
    // Deleting on the server is asked before unless "prompt" is false, whatever "force" says:
    // force only means the unmerged question is not asked for local work.
    bool ask = (read_bool(args, "prompt", true) || unmerged) && !force;
    // Replaces the rule above for remote branches. With force true and no "prompt", a local branch
    // is deleted without a question, while a remote one is still asked about. With prompt false
    // and force false, an unmerged local branch is asked about and an unmerged remote one is not.
    if (remote)
        ask = read_bool(args, "prompt", true);
    if (!ask) {
        post_delete(post_, *page_, ref);
        return;
    }
    std::string message = unmerged ? ref.name + " isn't fully merged.\nDo you want to force the deletion?"
                                   : "Delete branch " + ref.name + "?";
    if (remote)
        message += "\nThis will also delete the branch on the remote repository.";
    // The answer may come after the command set was rebuilt: the callback holds its own copies.
    post_confirmation(post_, std::move(message), unmerged ? "Confirm Force Delete" : "Confirm Delete",
                      unmerged ? "Force Delete" : "Delete",
                      [post = post_, page = page_, ref] { post_delete(post, *page, ref); });
}

void delete_branch_command::post_delete(const browse_page_post& post, command_reads page,
                                        const ostrel::owning_parsed_ref& ref) {
    // Computed again and not taken from the question, because the page may have changed while it
    // was open. A branch merged in the meantime is deleted with merged_only, and one that is now
    // unmerged with force.
    const bool unmerged = branch_not_fully_merged(ref, {page, page, page});
    post(browse_messages::run_git_command{{delete_branch_payload{
        ref.full_name(), unmerged ? branch_delete_mode::force : branch_delete_mode::merged_only}}});
    // Splits at the first "/", so "origin/feature/x" means the branch "feature/x" on the remote
    // "origin".
    const size_t slash = ref.name.find('/');
    // The test for a missing "/" must come before the split: npos + 1 wraps to 0, and both parts
    // would then be the whole name.
    if (ref.kind != ostrel::ref_kind::remote_branch || slash == std::string::npos)
        return;
    post(browse_messages::run_git_command{
        {remote_branch_payload{ref.name.substr(0, slash), ref.name.substr(slash + 1)}}});
}

bool delete_branch_command::is_visible(const value&) const {
    return !page_->refs().local_branches.empty() || !page_->refs().remote_branches.empty();
}

std::unique_ptr<command_input_handler> delete_branch_command::input_in_context(const value& args,
                                                                               const context_variable_map&) {
    if (find_plain_string(args, "ref"))
        return nullptr;
    // Branches only: the deletion never removes a tag.
    auto step = std::make_unique<select_ref_input_handler>(page_, "ref");
    step->skip_local = !read_bool(args, "local_refs", true);
    // Remote branches are offered only on request here, whereas the checkout step offers them by
    // default.
    step->skip_remote = !read_bool(args, "remote_refs", false);
    step->skip_tags = true;
    return step;
}

rename_branch_command::select_rename_branch_input_handler::select_rename_branch_input_handler(
    std::optional<command_reads> page)
    : select_branch_input_handler(page, "branch") {
    // The rename applies to local branches, so remote ones are not offered.
    skip_remote = true;
}

int32_t rename_branch_command::select_rename_branch_input_handler::items(const value& args,
                                                                         const context_variable_map& context,
                                                                         input_items& out) {
    // The base fills the list first, so that the caption set afterwards is the one that stands.
    select_branch_input_handler::items(args, context, out);
    out.caption = "Branch to Rename";
    return 1;
}

next_step rename_branch_command::select_rename_branch_input_handler::next_input(const value& args) {
    if (find_plain_string(args, "new_name"))
        return next_step::done();
    // The picked branch is handed to the name step, which asks for its new name.
    return next_step::to(std::make_unique<new_branch_name_input_handler>(plain_text(args, "branch")));
}

const char* rename_branch_command::caption_in_context(const value& args, const context_variable_map& context,
                                                      inline_buffer* buffer) const {
    return write_caption("Rename " + expanded_text(args, context, "branch"), buffer);
}

void rename_branch_command::run(const value& args, const context_variable_map& context) {
    std::string branch = expanded_text(args, context, "branch");
    std::string new_name = branch_name_from_input(plain_text(args, "new_name"));
    // The new name is tested after cleaning, so blanks alone count as missing.
    if (branch.empty() || new_name.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    post(browse_messages::run_git_command{{rename_branch_payload{std::move(branch), std::move(new_name)}}});
}

bool rename_branch_command::is_visible(const value&) const {
    return !page_->refs().local_branches.empty();
}

std::unique_ptr<command_input_handler>
rename_branch_command::input_in_context(const value& args, const context_variable_map& context) {
    std::string branch;
    // The expanded text is read here, so a branch that a menu supplies through the context skips
    // the picking step.
    if (!find_expanded_string(args, context, "branch", branch))
        return std::make_unique<select_rename_branch_input_handler>(page_);
    if (find_plain_string(args, "new_name"))
        return nullptr;
    return std::make_unique<new_branch_name_input_handler>(branch);
}
