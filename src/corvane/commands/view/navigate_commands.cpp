// The commands that go to a commit, a branch, a tag or a stash.
#include "corvane/commands/view/navigate_commands.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/commands/stash/stash_commands.h"
#include "corvane/commands/steps/commit_steps.h"
#include "corvane/commands/steps/ref_steps.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

namespace {

namespace m = browse_messages;

// Each command expands one argument, looks it up in the page's refs or in the locked graph, and
// posts navigate_to_commit with the id it finds. A lookup that finds nothing ends in the error
// dialog posted here, so the view doesn't move. Each input_in_context returns null when the
// argument is already given, and otherwise a step that picks a value for the same argument name
// that run reads. Names typed in a branch or tag step need not be in its list, because run does
// the real lookup and reports a failure.
void post_not_found(const browse_page_post& post, const std::string& what, const std::string& text) {
    post(m::show_dialog{dialog_effect{dialog_error{"Cannot find a " + what + " \"" + text + "\""}}});
}

// Compares names exactly and returns the first match, or null. The pointer goes into the given
// vector, so it holds only while that vector is unchanged.
const page_ref* find_ref(const std::vector<page_ref>& refs, substring name) {
    const auto found = std::find_if(refs.begin(), refs.end(),
                                    [&](const page_ref& ref) { return substring(ref.name) == name; });
    return found == refs.end() ? nullptr : &*found;
}

// The stash index the arguments give: a number (a fraction truncated), or decimal text.
std::optional<int64_t> stash_index(const value& args, const context_variable_map& context) {
    const value* given = find_member(args, "stash");
    if (!given)
        return std::nullopt;
    // A real number is tried before text. The result is optional because 0 is a valid index, the
    // newest stash, and so cannot stand for "none given".
    if (int64_t number = 0; given->get_int64(number))
        return number;
    std::string text;
    // Empty text counts as no index, which lets input_in_context offer the list of stashes
    // instead.
    if (find_expanded_string(args, context, "stash", text) && !text.empty())
        return expanded_decimal(args, context, "stash");
    return std::nullopt;
}

} // namespace

const char* navigate_to_commit_command::caption_in_context(const value& args,
                                                           const context_variable_map& context,
                                                           inline_buffer* buffer) const {
    return write_caption("Navigate to " + expanded_text(args, context, "commit"), buffer);
}

void navigate_to_commit_command::run(const value& args, const context_variable_map& context) {
    std::string text;
    const bool readable = find_expanded_string(args, context, "commit", text);
    // Text that cannot be a commit id skips the graph lookup, and with it the lock, and goes
    // straight to the dialog.
    if (readable && is_commit_id_text(text)) {
        commit_summary* found = nullptr;
        const prefix_match matches =
            page_->mode().lock_graph().find_commit_by_prefix(substring(text), &found);
        // Any result other than a clear match ends in the same dialog as unusable text.
        if (matches == prefix_match::found && found) {
            post(m::navigate_to_commit{found->id});
            return;
        }
    }
    post_not_found(post_, "commit matching", text);
}

std::unique_ptr<command_input_handler>
navigate_to_commit_command::input_in_context(const value& args, const context_variable_map& context) {
    std::string text;
    // Only the argument's presence is tested, not its form: a malformed id still goes to run,
    // which reports it.
    if (find_expanded_string(args, context, "commit", text))
        return nullptr;
    auto step = std::make_unique<partial_commit_id_input_handler>(page_, "commit");
    // The palette keeps the refused text in its field; the message says why it went nowhere.
    step->report_refusal = [post = post_](const std::string& message) {
        // The lambda holds its own copy of post_, so it doesn't depend on this command object
        // still being there when a text is refused.
        post(m::show_dialog{dialog_effect{dialog_error{message}}});
    };
    return step;
}

const char* navigate_to_branch_command::caption_in_context(const value& args,
                                                           const context_variable_map& context,
                                                           inline_buffer* buffer) const {
    return write_caption("Navigate to " + expanded_text(args, context, "branch"), buffer);
}

void navigate_to_branch_command::run(const value& args, const context_variable_map& context) {
    std::string text;
    // text is declared outside this block because the dialog at the end quotes it, whether the
    // lookup failed or the argument was missing.
    if (find_expanded_string(args, context, "branch", text)) {
        const ostrel::parsed_ref parsed = ostrel::parse_ref(substring(text));
        // A local branch by its short name, or by its full name.
        const page_ref* local = find_ref(page_->refs().local_branches, substring(text));
        // The kind check keeps the full name of some other ref from matching a local branch that
        // happens to have the same parsed name.
        if (!local && parsed.kind == ostrel::ref_kind::local_branch)
            local = find_ref(page_->refs().local_branches, parsed.name);
        // Local branches win: the remote list is read only when neither local lookup found
        // anything.
        if (local) {
            post(m::navigate_to_commit{local->id});
            return;
        }
        // No kind is required here. Whatever parse_ref took the text for, its name part is
        // compared with the remote branches.
        if (const page_ref* remote = find_ref(page_->refs().remote_branches, parsed.name)) {
            post(m::navigate_to_commit{remote->id});
            return;
        }
    }
    post_not_found(post_, "branch matching", text);
}

bool navigate_to_branch_command::is_visible(const value& args) const {
    return command::is_visible(args) && !page_->refs().local_branches.empty() &&
           !page_->refs().remote_branches.empty();
}

std::unique_ptr<command_input_handler>
navigate_to_branch_command::input_in_context(const value& args, const context_variable_map& context) {
    std::string text;
    if (find_expanded_string(args, context, "branch", text))
        return nullptr;
    auto step = std::make_unique<select_branch_input_handler>(page_, "branch");
    // A name no branch bears goes on to the command, which says so.
    step->typed_when_unlisted = true;
    return step;
}

const char* navigate_to_tag_command::caption_in_context(const value& args,
                                                        const context_variable_map& context,
                                                        inline_buffer* buffer) const {
    return write_caption("Navigate to " + expanded_text(args, context, "ref"), buffer);
}

void navigate_to_tag_command::run(const value& args, const context_variable_map& context) {
    std::string text;
    if (find_expanded_string(args, context, "ref", text)) {
        const ostrel::parsed_ref parsed = ostrel::parse_ref(substring(text));
        // The tag is resolved through the graph, not through refs().tags, which only decides
        // visibility. A zero id means that the name led to no commit.
        const ostrel::object_id commit = page_->mode().lock_graph().resolve_tag(parsed.name);
        if (!ostrel::object_id_is_zero(commit)) {
            post(m::navigate_to_commit{commit});
            return;
        }
    }
    post_not_found(post_, "tag matching", text);
}

bool navigate_to_tag_command::is_visible(const value& args) const {
    return command::is_visible(args) && !page_->refs().tags.empty();
}

std::unique_ptr<command_input_handler>
navigate_to_tag_command::input_in_context(const value& args, const context_variable_map& context) {
    std::string text;
    if (find_expanded_string(args, context, "ref", text))
        return nullptr;
    auto step = std::make_unique<select_tag_input_handler>(page_, "ref");
    // As with branches, a name missing from the list is passed on, and run answers with the dialog
    // if it cannot be resolved.
    step->typed_when_unlisted = true;
    return step;
}

const char* navigate_to_stash_command::caption_in_context(const value& args,
                                                          const context_variable_map& context,
                                                          inline_buffer* buffer) const {
    const std::optional<int64_t> index = stash_index(args, context);
    // The test is for the presence of an index, not its value, so index 0 reads "Navigate to
    // stash@{0}". Without one the caption stops after "to ".
    return write_caption(index ? "Navigate to stash@{" + std::to_string(*index) + "}" : "Navigate to ",
                         buffer);
}

void navigate_to_stash_command::run(const value& args, const context_variable_map& context) {
    const std::optional<int64_t> index = stash_index(args, context);
    // Without an index there is no stash to name; the palette asks for one first.
    if (!index)
        return;
    const std::vector<ostrel::reflog_entry>& stashes = page_->refs().stashes;
    // With three stashes, index 0 reads element 3 - 1 - 0 = 2 and index 2 reads element 0. Index 3
    // fails this bound, which keeps the subtraction below from wrapping; an empty list fails it
    // for every index. Negative and too large indexes both end in the dialog.
    if (*index >= 0 && uint64_t(*index) < stashes.size()) {
        // The list runs oldest first; index 0 is the newest.
        const ostrel::object_id commit = stashes[stashes.size() - 1 - size_t(*index)].new_id;
        if (!ostrel::object_id_is_zero(commit)) {
            post(m::navigate_to_commit{commit});
            return;
        }
    }
    post_not_found(post_, "stash with index", std::to_string(*index));
}

bool navigate_to_stash_command::is_visible(const value& args) const {
    return command::is_visible(args) && !page_->refs().stashes.empty();
}

std::unique_ptr<command_input_handler>
navigate_to_stash_command::input_in_context(const value& args, const context_variable_map& context) {
    // Uses the same reading of the argument as run, so the list is offered in just the cases where
    // run would return without doing anything, empty text included.
    if (stash_index(args, context))
        return nullptr;
    return std::make_unique<select_stash_input_handler>(refs_of(page_), "stash");
}
