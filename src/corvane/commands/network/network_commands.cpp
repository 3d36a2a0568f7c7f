// The fetch, pull and push commands and their steps.
#include "corvane/commands/network/network_commands.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/commands/browse_page/page_queries.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Indexed by the numeric value of fetch_mode, so the order must match that enum and a new mode
// needs its text at the same position. The texts double as the values of the "mode" argument and
// as the rows shown in the palette, which therefore have to be spelled identically here and in the
// items methods.
constexpr const char* fetch_modes[fetch_mode_count] = {
    "fetch",
    "fetch --tags",
    "fetch --prune",
    "fetch --all",
    "fetch --all --tags",
    "fetch --all --prune",
    "pull",
    "pull --ff-only",
    "pull --rebase",
    "pull --rebase --autostash",
};

// Ties a "mode" text to the push mode and to whether it asks for an upstream. Setting the upstream
// is a separate flag, not a mode: "push --set-upstream" is a plain push with the flag on.
struct push_mode_text {
    const char* text;
    push_mode mode;
    bool set_upstream;
};

constexpr push_mode_text push_modes[] = {{"push", push_mode::plain, false},
                                         {"push --set-upstream", push_mode::plain, true},
                                         {"push --force", push_mode::force, false},
                                         {"push --force-with-lease", push_mode::force_with_lease, false},
                                         {"push --no-verify", push_mode::no_verify, false}};

// The modes that fetch from one remote, which the remote step follows.
bool names_one_remote(const std::string& mode) {
    // Pull modes are looked up with allow_pull false, so they come back as unknown and give false.
    // That is why choosing "pull --rebase" is not followed by a remote step.
    const std::optional<fetch_mode> known = fetch_mode_of_text(mode, false);
    return known && reach_of(*known) == fetch_mode_reach::one_remote;
}

void add_rows(input_items& out, std::initializer_list<const char*> rows) {
    for (const char* row : rows)
        out.items.push_back({row, {}});
}

// The rows for all remotes are offered from two remotes on; with a single one they would reach no
// more than a plain fetch.
void add_all_remote_rows(const browse_refs_state& page, input_items& out) {
    if (page.remotes.size() >= 2)
        add_rows(out, {"fetch --all", "fetch --all --tags", "fetch --all --prune"});
}

// Posts the fetch or pull for a known mode; an unknown mode posts nothing.
void post_fetch(const browse_page_post& post, const value& args, const context_variable_map& context,
                const std::string& mode, bool allow_pull) {
    const std::optional<fetch_mode> known = fetch_mode_of_text(mode, allow_pull);
    if (!known)
        return;
    // The result of the lookup is deliberately not tested: when "remote" is missing the name stays
    // empty and the command is posted without a remote.
    std::string remote;
    find_expanded_string(args, context, "remote", remote);
    post(browse_messages::run_git_command{git_command::fetch(*known, std::move(remote))});
}

bool is_remote(const browse_refs_state& page, const std::string& name) {
    return std::find(page.remotes.begin(), page.remotes.end(), name) != page.remotes.end();
}

// Bit flags for the steps that may still be asked. The first call allows all three (7), the branch
// step allows remote and mode (6), and the remote step allows mode alone (4), so the sequence
// moves forward and never returns to an earlier step.
enum push_steps : uint32_t { branch_step = 1, remote_step = 2, mode_step = 4 };

// Returns the first allowed step whose answer is still unresolved, or null when nothing is left to
// ask. The target is resolved anew on each call, so an answer just stored in args can settle later
// steps too: picking a branch that has a "pushremote" skips the remote step.
std::unique_ptr<command_input_handler> next_push_step(uint32_t allowed, std::optional<command_reads> page,
                                                      const value& args,
                                                      const context_variable_map& context) {
    const push_target target = resolve_push_target(*page, args, context);
    if ((allowed & branch_step) && target.branch.empty())
        return std::make_unique<push_command::push_branch_input_handler>(page);
    if ((allowed & remote_step) && target.remote.empty())
        return std::make_unique<push_command::push_remote_input_handler>(target.branch, page);
    // The mode is asked for only when "prompt" is true and no "mode" was given. Otherwise run
    // falls back to "push".
    if ((allowed & mode_step) && !find_plain_string(args, "mode") && target.prompt)
        return std::make_unique<push_command::push_mode_input_handler>(target.branch, target.remote,
                                                                       page ? &page->location() : nullptr);
    return nullptr;
}

} // namespace

std::optional<fetch_mode> fetch_mode_of_text(const std::string& mode, bool allow_pull) {
    for (int32_t i = 0; i < fetch_mode_count; ++i) {
        const fetch_mode each = static_cast<fetch_mode>(i);
        // The text must match in full, including the order of the options: "fetch --tags --all"
        // matches no row.
        if (mode == fetch_modes[i] && (allow_pull || reach_of(each) != fetch_mode_reach::pull))
            return each;
    }
    return std::nullopt;
}

// Used both to decide which steps to show and to build the final push, so the two agree on the
// target. Example without prompt: "topic" has no "pushremote", "remote.pushdefault" is unset and
// its own remote is "origin", so the push goes to "origin". With prompt, the same case leaves the
// remote empty and the remote step asks for it.
push_target resolve_push_target(command_reads page, const value& args, const context_variable_map& context) {
    push_target target;
    target.prompt = read_bool(args, "prompt", false);
    find_expanded_string(args, context, "branch", target.branch);
    find_expanded_string(args, context, "remote", target.remote);
    // When prompting, the branch is left empty instead of taking HEAD's, because an empty branch
    // is what makes next_push_step show the branch step.
    if (target.branch.empty() && !target.prompt)
        target.branch = current_branch_name(page);
    // An explicit remote wins over all configuration, so the lookups below are skipped.
    if (!target.remote.empty())
        return target;
    const std::string push_remote = config_text(page, "branch." + target.branch + ".pushremote");
    const std::string push_default = config_text(page, "remote.pushdefault");
    if (!push_remote.empty()) {
        // Configured push remotes apply even when prompting, so the remote step does not appear
        // for them.
        target.remote = push_remote;
    } else if (!push_default.empty()) {
        target.remote = push_default;
    } else if (!target.prompt) {
        if (!target.branch.empty()) {
            target.remote = branch_remote(page, target.branch);
            if (!target.remote.empty())
                return target;
        }
        // Reached when the branch is unknown or has no remote of its own. With two or more remotes
        // there is no obvious choice and the remote stays empty.
        if (page.refs().remotes.size() == 1)
            target.remote = page.refs().remotes.front();
    }
    return target;
}

int32_t fetch_remote_input_handler::items(const value&, const context_variable_map&, input_items& out) {
    out.caption = "Remote";
    for (const std::string& remote : page_->remotes)
        out.items.push_back({remote, {}});
    // A single remote is selected and its name entered, in line with initial_value; with several,
    // nothing is preselected.
    if (page_->remotes.size() == 1) {
        out.selected = 0;
        out.text = page_->remotes.front();
    }
    return 1;
}

value fetch_remote_input_handler::initial_value(const value&, const context_variable_map&) {
    return page_->remotes.size() == 1 ? value(page_->remotes.front()) : value();
}

int32_t fetch_command::fetch_mode_input_handler::items(const value&, const context_variable_map&,
                                                       input_items& out) {
    out.caption = "Fetch Options";
    add_rows(out, {"fetch", "fetch --prune", "fetch --tags"});
    add_all_remote_rows(*page_, out);
    return 1;
}

// Goes on to the remote step only for a mode that fetches from one remote and when no remote is
// set yet. A missing mode counts as "fetch", the same default that caption and run use.
next_step fetch_command::fetch_mode_input_handler::next_input(const value& args) {
    const std::string* mode = find_plain_string(args, "mode");
    if (find_plain_string(args, "remote") || !names_one_remote(mode ? *mode : "fetch"))
        return next_step::done();
    return next_step::to(std::make_unique<fetch_remote_input_handler>(page_));
}

const char* fetch_command::caption(const value& args, inline_buffer* buffer) const {
    const std::string* mode = find_plain_string(args, "mode");
    return write_caption(mode ? *mode : "fetch", buffer);
}

void fetch_command::run(const value& args, const context_variable_map& context) {
    const std::string* mode = find_plain_string(args, "mode");
    // Pull modes are refused here, so running this command with the mode "pull" posts nothing.
    post_fetch(post_, args, context, mode ? *mode : "fetch", false);
}

bool fetch_command::is_visible(const value&) const {
    return !page_->refs().remotes.empty();
}

// Covers being started with some arguments already filled in. Without a mode the mode step comes
// first and chains to the remote step itself; with a mode given, the remote step is opened
// directly if it is needed.
std::unique_ptr<command_input_handler> fetch_command::input(const value& args) {
    const std::string* mode = find_plain_string(args, "mode");
    if (!mode)
        return std::make_unique<fetch_mode_input_handler>(refs_of(page_));
    if (!find_plain_string(args, "remote") && names_one_remote(*mode))
        return std::make_unique<fetch_remote_input_handler>(refs_of(page_));
    return nullptr;
}

int32_t pull_command::pull_mode_input_handler::items(const value&, const context_variable_map&,
                                                     input_items& out) {
    out.caption = "Pull Options";
    add_rows(out, {"pull", "pull --ff-only", "pull --rebase", "pull --rebase --autostash", "fetch",
                   "fetch --tags", "fetch --prune"});
    add_all_remote_rows(*page_, out);
    // Row 1 is "pull --ff-only", the default that caption and run also use. Reordering the rows
    // above means changing this index.
    out.selected = 1;
    return 1;
}

next_step pull_command::pull_mode_input_handler::next_input(const value& args) {
    const std::string* mode = find_plain_string(args, "mode");
    // A missing mode ends the steps, since the default here is a pull and pulls have no remote
    // step.
    if (!mode || !names_one_remote(*mode))
        return next_step::done();
    return next_step::to(std::make_unique<fetch_remote_input_handler>(page_));
}

const char* pull_command::caption(const value& args, inline_buffer* buffer) const {
    const std::string* mode = find_plain_string(args, "mode");
    return write_caption(mode ? *mode : "pull --ff-only", buffer);
}

void pull_command::run(const value& args, const context_variable_map& context) {
    const std::string* mode = find_plain_string(args, "mode");
    // Fetch modes are accepted as well as pull modes, because the list of this command offers
    // both.
    post_fetch(post_, args, context, mode ? *mode : "pull --ff-only", true);
}

bool pull_command::is_visible(const value&) const {
    return !page_->refs().remotes.empty();
}

std::unique_ptr<command_input_handler> pull_command::input(const value& args) {
    // A given mode is enough to run: no remote step follows, even for "fetch", and the remote is
    // then passed on empty unless args name one.
    if (find_plain_string(args, "mode"))
        return nullptr;
    return std::make_unique<pull_mode_input_handler>(refs_of(page_));
}

// HEAD's target is handed to the base only when HEAD is symbolic, that is, on a branch; a detached
// HEAD passes an empty text.
push_command::push_branch_input_handler::push_branch_input_handler(std::optional<command_reads> page)
    : select_branch_input_handler(
          page, "branch", page->repository().head_ref.symbolic ? page->repository().head_ref.target : "") {
    skip_remote = true;
}

int32_t push_command::push_branch_input_handler::items(const value& args, const context_variable_map& context,
                                                       input_items& out) {
    // The text is set before the base fills in the rows and the caption after it, so that "Source
    // Branch" replaces any caption the base may set.
    out.text = current_branch_name(*page_);
    select_branch_input_handler::items(args, context, out);
    out.caption = "Source Branch";
    return 1;
}

next_step push_command::push_branch_input_handler::next_input(const value& args) {
    // The context is empty at this point, so the next step is chosen from args alone. The branch
    // step is left out of the allowed set, or an empty branch would bring this same step up again.
    return next_step::to(next_push_step(remote_step | mode_step, page_, args, {}));
}

// Stores the row's text as it stands, because resolve_push_target reads "branch" as a short name
// and builds the "branch.<name>.pushremote" key from it.
value push_command::push_branch_input_handler::item_value(int32_t, const std::string& text) {
    return value(text);
}

value push_command::push_branch_input_handler::initial_value(const value&, const context_variable_map&) {
    const std::string branch = current_branch_name(*page_);
    // With no current branch the step starts without a value instead of with an empty text.
    return branch.empty() ? value() : value(branch);
}

int32_t push_command::push_remote_input_handler::items(const value&, const context_variable_map&,
                                                       input_items& out) {
    out.caption = "Remote";
    const std::string configured = branch_remote(*page_, branch_);
    for (const std::string& remote : page_->refs().remotes) {
        if (page_->refs().remotes.size() == 1 || remote == configured) {
            // The index is taken before the row is appended, so the current size is the position
            // this remote is about to get.
            out.selected = static_cast<int32_t>(out.items.size());
            out.text = remote;
        }
        out.items.push_back({remote, {}});
    }
    return 1;
}

next_step push_command::push_remote_input_handler::next_input(const value& args) {
    return next_step::to(next_push_step(mode_step, page_, args, {}));
}

std::string push_command::push_remote_input_handler::display_text(const value&, const std::string& text) {
    return text;
}

value push_command::push_remote_input_handler::initial_value(const value&, const context_variable_map&) {
    if (page_->refs().remotes.size() == 1)
        return value(page_->refs().remotes.front());
    const std::string configured = branch_remote(*page_, branch_);
    // The configured remote is used only if it is one of the listed remotes. Git also allows a URL
    // as a branch's remote, and such a value would match no row.
    return is_remote(*page_, configured) ? value(configured) : value();
}

int32_t push_command::push_mode_input_handler::items(const value&, const context_variable_map&,
                                                     input_items& out) {
    out.caption = "Push Options";
    add_rows(out, {"push", "push --force", "push --force-with-lease", "push --no-verify"});
    // Setting the upstream is offered only when the chosen remote is not already the branch's
    // remote; a branch without a remote gets the row too.
    if (branch_remote(*page_, branch_) != remote_)
        add_rows(out, {"push --set-upstream"});
    return 1;
}

// Built from the arguments alone, without resolving the target. Mode "push --force", branch
// "topic" and remote "origin" give "push --force topic to origin/topic".
const char* push_command::caption_in_context(const value& args, const context_variable_map& context,
                                             inline_buffer* buffer) const {
    const std::string* mode = find_plain_string(args, "mode");
    std::string branch;
    std::string remote;
    find_expanded_string(args, context, "branch", branch);
    find_expanded_string(args, context, "remote", remote);
    return write_caption((mode ? *mode : "push") + " " + branch + " to " + remote + "/" + branch, buffer);
}

void push_command::run(const value& args, const context_variable_map& context) {
    push_target target = resolve_push_target(*page_, args, context);
    const std::string* mode_text = find_plain_string(args, "mode");
    const std::string wanted = mode_text ? *mode_text : "push";
    const auto mode = std::find_if(std::begin(push_modes), std::end(push_modes),
                                   [&](const push_mode_text& known) { return wanted == known.text; });
    // An unknown mode text posts nothing; it does not fall back to a plain push.
    if (mode == std::end(push_modes))
        return;
    // The upstream is also set, whatever the mode, when the branch has no remote yet and the
    // repository has exactly one. With two remotes it takes an explicit "push --set-upstream".
    // This must be worked out before the post below, which moves the branch name out of target.
    const bool set_upstream = mode->set_upstream || (branch_remote(*page_, target.branch).empty() &&
                                                     page_->refs().remotes.size() == 1);
    post(browse_messages::run_git_command{
        git_command::push(mode->mode, std::move(target.remote), std::move(target.branch), set_upstream)});
}

bool push_command::is_visible(const value&) const {
    // A local branch is required besides a remote, so a repository without local branches does not
    // show the command.
    return !page_->refs().remotes.empty() && !page_->refs().local_branches.empty();
}

std::unique_ptr<command_input_handler> push_command::input_in_context(const value& args,
                                                                      const context_variable_map& context) {
    return next_push_step(branch_step | remote_step | mode_step, page_, args, context);
}
