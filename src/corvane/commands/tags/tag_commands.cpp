// The tag commands and their steps.
#include "corvane/commands/tags/tag_commands.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/commands/browse_page/confirmation.h"
#include "corvane/commands/browse_page/missing_arguments.h"
#include "corvane/commands/steps/name_steps.h"
#include "corvane/operations/commands/git_command.h"
#include "ui/html/dom/html_escape.h"

#include <utility>

namespace {

// Turns a full ref into the part a user knows, so "refs/tags/v1" becomes "v1". Captions and
// questions use it, and push_tag_command::run uses it to rebuild the full name.
std::string short_name(const std::string& ref) {
    return ostrel::parse_ref(substring(ref)).name.to_string();
}

// Shared by the name and message steps so that both show the same line.
std::string create_tag_preview(const std::string& target) {
    return "Create tag at " + target;
}

// The commit the arguments name when readable, else the first selected commit, else HEAD's.
ostrel::object_id tag_target(command_reads page, const value& args, const context_variable_map& context) {
    std::string text;
    // A "commit" text that is found settles the target: neither the selection nor HEAD is tried
    // after it.
    if (find_expanded_string(args, context, "commit", text))
        return ostrel::object_id_from_hex(text.data(), text.data() + text.size());
    const ostrel::object_id selected = selected_commit(page);
    // A zero id stands for no selection. The head can be zero as well, so callers may get a zero
    // id back; is_enabled_in_context tests for that.
    return ostrel::object_id_is_zero(selected) ? page.repository().head : selected;
}

} // namespace

bool is_valid_tag_name(const std::string& name) {
    // The empty test must come first, as name[0] is read right after it. A leading "-" is refused
    // because git would read such a name as an option: "-d" fails while "v1-d" passes.
    if (name.empty() || name[0] == '-' || name.starts_with(".."))
        return false;
    return name.find_first_of(" \t\n\r\v\f") == std::string::npos;
}

int32_t create_tag_command::tag_name_input_handler::items(const value&, const context_variable_map&,
                                                          input_items& out) {
    out.caption = "Tag Name";
    return 0;
}

// Hands the same target description on, so the message step does not work it out again.
next_step create_tag_command::tag_name_input_handler::next_input(const value& args) {
    if (find_plain_string(args, "message"))
        return next_step::done();
    return next_step::to(std::make_unique<tag_message_input_handler>(target_));
}

input_preview create_tag_command::tag_name_input_handler::preview(const value& entry) {
    // An empty entry is not reported as wrong, since nothing has been typed yet; is_valid still
    // refuses it. The typed name is escaped because it is placed inside markup, where a "<" would
    // otherwise start a tag.
    if (entry.is_string() && !entry.string_value().empty() && !is_valid_tag_name(entry.string_value()))
        return {"Invalid tag name <em>\"" + html_escape(substring(entry.string_value())) + "\"</em>", false};
    return {create_tag_preview(target_), false};
}

// Uses the same test as the preview, so an entry shown as invalid cannot be confirmed.
bool create_tag_command::tag_name_input_handler::is_valid(const value& entry) {
    return entry.is_string() && is_valid_tag_name(entry.string_value());
}

int32_t create_tag_command::tag_message_input_handler::items(const value&, const context_variable_map&,
                                                             input_items& out) {
    out.caption = "Tag Message";
    return 0;
}

input_preview create_tag_command::tag_message_input_handler::preview(const value&) {
    return {create_tag_preview(target_), false};
}

// An empty message is accepted, unlike an empty name: it is how the user asks for a tag without a
// message.
bool create_tag_command::tag_message_input_handler::is_valid(const value& entry) {
    return entry.is_string();
}

std::string create_tag_command::target_description(const value& args,
                                                   const context_variable_map& context) const {
    const ostrel::object_id target = tag_target(*page_, args, context);
    // Kept as the answer for a commit that is not in the graph; otherwise it is overwritten below.
    std::string description = expanded_text(args, context, "commit");
    // Keep this object until the description is finished. The commit is found through it, and its
    // subject is read further down.
    const locked_graph graph = page_->mode().lock_graph();
    const commit_summary* commit = graph.find_commit(target);
    if (!commit)
        return description;
    description = target == page_->repository().head ? "HEAD commit " : "commit ";
    // The subject may be null or empty, and then the id in hex takes its place. With the subject
    // "Fix build" at HEAD, the result is "HEAD commit " followed by the quoted, emphasised
    // subject.
    if (commit->subject && *commit->subject)
        description += "<em>\"" + html_escape(substring(commit->subject)) + "\"</em>";
    else
        description += ostrel::to_hex(target);
    return description;
}

// Built from the current arguments on each call, so the caption follows a change of selection when
// no commit is given.
const char* create_tag_command::caption_in_context(const value& args, const context_variable_map& context,
                                                   inline_buffer* buffer) const {
    return write_caption("Create Tag at " + target_description(args, context) + " with Name " +
                             plain_text(args, "name") + " and Message " + plain_text(args, "message"),
                         buffer);
}

void create_tag_command::run(const value& args, const context_variable_map& context) {
    std::string tag = plain_text(args, "name");
    // The name is the one argument that must be there. A missing message does not stop the command
    // and is passed on as it is.
    if (tag.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    bool signed_tags = false;
    // The repository may have no configuration to read, so the pointer is tested first. Signing
    // then stays off, as it does by default.
    if (page_->location().repository_config)
        page_->location().repository_config->get_bool(substring("tag.gpgsign"), signed_tags);
    // The target is worked out afresh from the arguments and the page. The text held by the
    // palette steps is a description for display and plays no part here.
    post(browse_messages::run_git_command{{create_tag_payload{
        tag_target(*page_, args, context), std::move(tag), plain_text(args, "message"), signed_tags}}});
}

bool create_tag_command::is_enabled_in_context(const value& args, const context_variable_map& context) const {
    std::string text;
    // A given commit enables the command by itself. Without one, a selected commit or a HEAD is
    // needed, so the command is off when there is neither, as in a repository with no commits.
    if (find_expanded_string(args, context, "commit", text))
        return true;
    return !ostrel::object_id_is_zero(tag_target(*page_, args, context));
}

// Asks for the name before the message and skips whichever is already given as a plain string. The
// description is worked out when the step is made and stays fixed while it is open, even if the
// selection moves.
std::unique_ptr<command_input_handler>
create_tag_command::input_in_context(const value& args, const context_variable_map& context) {
    if (!find_plain_string(args, "name"))
        return std::make_unique<tag_name_input_handler>(target_description(args, context));
    if (!find_plain_string(args, "message"))
        return std::make_unique<tag_message_input_handler>(target_description(args, context));
    return nullptr;
}

const char* delete_tag_command::caption_in_context(const value& args, const context_variable_map& context,
                                                   inline_buffer* buffer) const {
    return write_caption("Delete " + short_name(expanded_text(args, context, "ref")), buffer);
}

void delete_tag_command::run(const value& args, const context_variable_map& context) {
    std::string ref = expanded_text(args, context, "ref");
    // Without a ref there is nothing to confirm, so this test comes before the question.
    if (ref.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    git_command record{delete_tag_payload{ref}};
    // Asking is the default: only a caller that passes "prompt" as false deletes at once.
    if (!read_bool(args, "prompt", true)) {
        post(browse_messages::run_git_command{std::move(record)});
        return;
    }
    // The answer may come after the command set was rebuilt: the callback holds its own copies.
    post_confirmation(
        post_, "Delete tag " + short_name(ref) + "?", "Confirm Delete", "Delete",
        [post = post_, record = std::move(record)] { post(browse_messages::run_git_command{record}); });
}

// Depends on the page having a tag, not on "ref", so the command disappears from view when there
// are none.
bool delete_tag_command::is_visible(const value&) const {
    return !page_->refs().tags.empty();
}

std::unique_ptr<command_input_handler> delete_tag_command::input_in_context(const value& args,
                                                                            const context_variable_map&) {
    // Looks for a plain string and leaves the context unused, so a ref that is not one still leads
    // to the tag step.
    if (find_plain_string(args, "ref"))
        return nullptr;
    return std::make_unique<select_tag_input_handler>(page_, "ref");
}

// Makes the remote step follow the tag step within one palette session. A "remote" that is already
// a plain string ends it here.
next_step tag_then_remote_input_handler::next_input(const value& args) {
    if (find_plain_string(args, "remote"))
        return next_step::done();
    return next_step::to(std::make_unique<select_remote_input_handler>(refs_of(page_), "remote", 1));
}

std::unique_ptr<command_input_handler> tag_and_remote_steps(std::optional<command_reads> page,
                                                            const value& args,
                                                            const context_variable_map& context) {
    std::string ref;
    // The ref may come through the context, while the remote below has to be a plain string. When
    // the ref is missing, the tag step alone is returned, because its next_input brings up the
    // remote step in turn.
    if (!find_expanded_string(args, context, "ref", ref))
        return std::make_unique<tag_then_remote_input_handler>(page);
    if (find_plain_string(args, "remote"))
        return nullptr;
    return std::make_unique<select_remote_input_handler>(refs_of(page), "remote", 1);
}

const char* delete_tag_on_remote_command::caption_in_context(const value& args,
                                                             const context_variable_map& context,
                                                             inline_buffer* buffer) const {
    return write_caption("Delete Tag " + short_name(expanded_text(args, context, "ref")) + " from " +
                             short_name(expanded_text(args, context, "remote")),
                         buffer);
}

void delete_tag_on_remote_command::run(const value& args, const context_variable_map& context) {
    std::string ref = expanded_text(args, context, "ref");
    std::string remote = expanded_text(args, context, "remote");
    // Both parts are required: either one missing leads to the question for arguments, and nothing
    // is deleted.
    if (ref.empty() || remote.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    // Must be built before the record, since the next line moves ref and remote away and leaves
    // them unfit to read.
    const std::string message = "Delete " + short_name(ref) + " from " + remote + "?";
    git_command record{remote_ref_payload{std::move(ref), std::move(remote)}};
    if (!read_bool(args, "prompt", true)) {
        post(browse_messages::run_git_command{std::move(record)});
        return;
    }
    // The lambda is not mutable, so its record is const and is copied into the message instead of
    // being moved out. The callback keeps its record intact after it has run.
    post_confirmation(post_, message, "Confirm Delete", "Delete", [post = post_, record = std::move(record)] {
        post(browse_messages::run_git_command{record});
    });
}

bool delete_tag_on_remote_command::is_visible(const value&) const {
    return !page_->refs().tags.empty();
}

std::unique_ptr<command_input_handler>
delete_tag_on_remote_command::input_in_context(const value& args, const context_variable_map& context) {
    // Shares its steps with push_tag_command, so a change to tag_and_remote_steps affects both.
    return tag_and_remote_steps(page_, args, context);
}

const char* push_tag_command::caption_in_context(const value& args, const context_variable_map& context,
                                                 inline_buffer* buffer) const {
    return write_caption("Push " + short_name(expanded_text(args, context, "ref")), buffer);
}

void push_tag_command::run(const value& args, const context_variable_map& context) {
    // Without a remote git would push the current branch instead; a branch of the tag's name
    // would make the short name ambiguous, so the tag goes by its full name.
    std::string remote = expanded_text(args, context, "remote");
    // The prefix is taken off here and "refs/tags/" put back below, so "refs/tags/v1" goes to "v1"
    // and back again. Testing the short name also catches a missing ref, which the prefix would
    // otherwise hide.
    const std::string tag = short_name(expanded_text(args, context, "ref"));
    if (remote.empty() || tag.empty()) {
        ask_for_missing_arguments(post_, *this, name(), args, context);
        return;
    }
    // Posted without a confirmation, unlike the two delete commands, and "prompt" is not read
    // here.
    post(browse_messages::run_git_command{
        git_command::push(push_mode::plain, std::move(remote), "refs/tags/" + tag, false)});
}

// With no tags the command is disabled, whereas the delete commands use is_visible and are hidden.
bool push_tag_command::is_enabled(const value&) const {
    return !page_->refs().tags.empty();
}

std::unique_ptr<command_input_handler>
push_tag_command::input_in_context(const value& args, const context_variable_map& context) {
    return tag_and_remote_steps(page_, args, context);
}
