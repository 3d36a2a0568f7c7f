// The browse page's update for commits, commit messages and the git user: the message box and its
// template, starting and checking a commit, rewriting a commit's message, squashing a commit into
// its parent, and asking for and writing the user's name and e-mail.
#include "corvane/browse/handlers/commit_updates.h"

#include "corvane/browse/effects/effect_builders.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/operations/dates/date_text.h"
#include "corvane/operations/editing/commit_message_cleanup.h"

#include <cstdio>
#include <utility>

namespace {

// Kept as an integer so that the levels held for the name and the e-mail compare with it without a
// cast at each place.
constexpr int32_t global_level = static_cast<int32_t>(ostrel::config_level::global);

void focus_message_box(const browse_page_update_call& call) {
    call.emit(make_focus_app_effect(page_control::commit_message_container));
}

// An empty name counts as missing, but an e-mail only when there is none at all: a configured
// empty address passes. The handlers that dereference user_email rely on a true answer here.
bool identity_complete(const browse_location_state& page) {
    return !page.user_name.empty() && page.user_email.has_value();
}

// The command goes out as a message of its own, handled after the current update. Several calls
// keep their order, which set_git_user needs for its unset before its set.
void post_run(const browse_page_update_call& call, git_command command) {
    call.follow_up(browse_messages::run_git_command{std::move(command)});
}

std::string short_hex(const ostrel::object_id& id) {
    return ostrel::to_hex(id).substr(0, 8);
}

} // namespace

// A new template replaces the box only while the user has written nothing of their own. With box
// and old template both "A", a new template "B" gives "B" in both; with "Fix" in the box, only the
// stored template changes.
void handle_message(browse_commit_message_state& page, const browse_page_update_call&,
                    browse_messages::commit_template& message) {
    if (page.commit_message.empty() || page.commit_message == page.commit_template)
        page.commit_message = message.text;
    // Comes last because the test above needs the old template and the box had to take its copy
    // before the text is moved away.
    page.commit_template = std::move(message.text);
}

void handle_message(browse_commit_message_state& page, const browse_page_update_call& call,
                    browse_messages::set_commit_message& message) {
    page.commit_message = std::move(message.text);
    if (page.commit_message.empty() || page.commit_message == page.commit_template)
        page.empty_message_warning = false;
    if (message.focus)
        focus_message_box(call);
}

void handle_message(browse_commit_message_state& page, const browse_page_update_call&,
                    browse_messages::set_commit_message_status& message) {
    page.commit_message_status = std::move(message.text);
}

// The checks run in order: identity, empty box, then a message that cleans up to nothing. Each
// refusal returns before the repository effect is emitted and leaves the text in the box for
// another try.
void handle_message(page_parts<browse_location_state, browse_commit_message_state> page,
                    const browse_page_update_call& call, browse_messages::commit& message) {
    if (!identity_complete(page.location())) {
        call.follow_up(browse_messages::edit_git_user{true});
        return;
    }
    // Keeps the text exactly as typed, before the clean-up and before the box is reset below. It
    // is stored even when a later check refuses the commit.
    page.message().message_before_commit = page.message().commit_message;
    std::string cleaned = cleanup_commit_message(page.message().commit_message, page.message().merge_message,
                                                 page.location().repository_config.get());
    // Looks at the raw box, not the cleaned text, so that an untouched box gets the highlight and
    // warning instead of the error dialog. Other modes go on with an empty message.
    if (page.message().commit_message.empty() && message.mode == commit_mode::plain) {
        focus_message_box(call);
        control_effect highlight;
        highlight.kind = control_effect_kind::show_focus_highlight;
        call.emit(app_effect{std::move(highlight)});
        page.message().empty_message_warning = true;
        return;
    }
    // Here the box did hold text, but the clean-up left nothing of it, so the user needs an
    // explanation and not just a highlight.
    if (message.mode == commit_mode::plain && cleaned.empty()) {
        call.emit(make_dialog_app_effect(dialog_effect{dialog_error{
            "Unable to commit: the commit message only contains comments and will result in an empty commit "
            "message.\n\nYou can configure which lines are considered comments via the Git configuration "
            "variable core.commentChar"}}));
        return;
    }
    // The cleaned text is passed without a move because it is still needed for the remembered
    // messages below.
    call.emit(make_repository_app_effect(make_repository_effect(
        page.location().working_dir, git_command::commit(message.mode, cleaned, message.no_verify))));
    // From here the box is reset without waiting for the command's result; message_before_commit
    // is what still holds the typed text.
    page.message().remember_commit_message(std::move(cleaned));
    page.message().commit_message = page.message().commit_template;
    page.message().empty_message_warning = false;
}

// Edits are held per commit id, so several commits can have one at once; a later text for the same
// commit replaces the earlier one.
void handle_message(browse_commit_message_state& page, const browse_page_update_call&,
                    browse_messages::edit_commit_message& message) {
    page.edited_commit_messages[message.commit] = std::move(message.text);
}

void handle_message(browse_commit_message_state& page, const browse_page_update_call& call,
                    browse_messages::cancel_edit_commit_message& message) {
    page.edited_commit_messages.erase(message.commit);
    call.emit(make_focus_app_effect(page_control::commit_table));
}

// Either drops the edit, when there is nothing to rewrite, or posts an edit_commit command and
// leaves the edit in place.
void handle_message(
    page_parts<browse_location_state, browse_commit_message_state, browse_delivered_state, browse_mode_state>
        page,
    const browse_page_update_call& call, browse_messages::save_commit_message& message) {
    // The lookup with [] adds an empty entry when the commit has no edit yet.
    const std::string cleaned = cleanup_commit_message(page.message().edited_commit_messages[message.commit],
                                                       page.location().repository_config.get());
    const commit* loaded = page.delivered().find_loaded_commit(message.commit);
    // The comparison uses the cleaned text, so an edit that differs from the commit only in what
    // the clean-up removes causes no rewrite.
    if (!loaded || cleaned == loaded->message || cleaned.empty()) {
        page.message().edited_commit_messages.erase(message.commit);
        return;
    }
    // The edit stays until the rewrite succeeds, so the view keeps showing it meanwhile.
    if (!identity_complete(page.location())) {
        // The edit also survives this path. Setting the user only writes the configuration, so the
        // save has to be asked for again afterwards.
        call.follow_up(browse_messages::edit_git_user{true});
        return;
    }
    // Handing over the commit's own parents keeps its place in the history while its message
    // changes; the squash below uses the same command with other parents.
    post_run(call, git_command::edit_commit(message.commit, page.mode().lend_graph(), cleaned,
                                            page.location().user_name, *page.location().user_email,
                                            now_packed_time(), loaded->parents));
}

void handle_message(page_parts<>, const browse_page_update_call& call,
                    browse_messages::show_commit_message_history&) {
    control_effect effect;
    effect.kind = control_effect_kind::press;
    effect.target = page_control::recent_commit_messages_button;
    call.emit(app_effect{std::move(effect)});
}

// Squashing is an edit_commit of the child that gives it the parent's parents and a joined
// message, so the parent drops out of the line. When the selection does not allow it, the handler
// returns silently.
void handle_message(
    page_parts<browse_location_state, const browse_history_state, browse_delivered_state, browse_mode_state>
        page,
    const browse_page_update_call& call, browse_messages::squash_with_parent&) {
    if (!identity_complete(page.location())) {
        call.follow_up(browse_messages::edit_git_user{true});
        return;
    }
    // Exactly one parent is required: a root commit has nothing to be squashed into, and a merge
    // would leave open which parent is meant.
    const commit* child = page.delivered().find_loaded_commit(selected_commit(page));
    if (!child || child->parents.size() != 1)
        return;
    // The parent must be loaded as well, since its full message goes into the combined one.
    const commit* parent = page.delivered().find_loaded_commit(child->parents[0]);
    if (!parent)
        return;
    // These become the parents of the combined commit. If the parent is a root, the list stays
    // empty and the result is a root; if it is a merge of A and B, the result has both A and B as
    // parents.
    std::vector<ostrel::object_id> grandparents;
    {
        // The block limits how long the graph stays locked. Only ids are copied out, so nothing
        // used later points into the graph.
        const locked_graph graph = page.mode().lock_graph();
        const commit_summary* node = graph.find_commit(parent->id);
        if (!node)
            return;
        for (uint32_t i = 0; i < node->parent_count; ++i)
            grandparents.push_back(node->parent(i)->id);
    }
    std::string message;
    if (parent->message.empty())
        message = child->message;
    else if (child->message.empty())
        message = parent->message;
    else {
        // The child's message comes first, then one blank line, then the parent's: "Fix b" and
        // "Add a" give "Fix b\n\nAdd a". A child message that already ends in a newline gets just
        // one more. back() is valid because the empty case was handled above.
        message = child->message;
        if (message.back() != '\n')
            message += '\n';
        message += '\n';
        message += parent->message;
    }
    // The command is built in full before the question is asked, so its time is that of the
    // request and not of the answer.
    call.follow_up(browse_messages::confirm_git_command{
        "Do you want to squash " + short_hex(child->id) + " with its parent, " + short_hex(parent->id) +
            "?\n\nThis will remove both commits, and replace them with a single combined one.",
        "Squash?", "Squash",
        git_command::edit_commit(child->id, page.mode().lend_graph(), std::move(message),
                                 page.location().user_name, *page.location().user_email, now_packed_time(),
                                 std::move(grandparents))});
}

// Preselects the repository's own configuration only when the identity is complete and neither
// value is stored globally. A local name with a global e-mail, or a missing name, preselects the
// global one.
void handle_message(browse_location_state& page, const browse_page_update_call& call,
                    browse_messages::edit_git_user& message) {
    const bool global = !(identity_complete(page) && page.user_name_level != global_level) ||
                        page.user_email_level == global_level;
    // The lambda holds its own copy of post because the dialog answers after this update, and with
    // it the call record, has ended.
    call.emit(app_effect{git_user_dialog_effect{
        [post = call.post](std::string name, std::string email, bool global_scope) {
            post(browse_messages::set_git_user{std::move(name), std::move(email), global_scope});
        },
        page.user_name, page.user_email.value_or(std::string()), global, message.before_commit}});
}

void handle_message(browse_location_state& page, const browse_page_update_call& call,
                    browse_messages::set_git_user& message) {
    // One key: unset it where it must go, then set it where it was asked for. A name counts as
    // present when it is not empty, an e-mail address when the configuration holds one.
    auto write = [&](const char* key, const std::optional<std::string>& current, int32_t level,
                     const std::string& wanted) {
        // Any level other than global is treated as the repository's own.
        const bool stored_globally = level == global_level;
        // A repository value would hide the global one, so it has to go when the global one is
        // asked for. A global value stays when a local one is wanted, since the local one
        // overrides it.
        if (current && (wanted.empty() || (!stored_globally && message.global)))
            post_run(call, git_command::config_unset(key, stored_globally));
        // Skips a write that would change nothing. "Ann" stored locally and wanted globally gives
        // an unset and a set; "Ann" stored globally and wanted globally gives neither.
        if (!wanted.empty() && (stored_globally != message.global || !current || *current != wanted))
            post_run(call, git_command::config_set(key, wanted, message.global));
    };
    // Turns the name's "empty means missing" into the optional form that the e-mail already has,
    // so one lambda serves both keys.
    const std::optional<std::string> name =
        page.user_name.empty() ? std::nullopt : std::optional<std::string>(page.user_name);
    write("user.name", name, page.user_name_level, message.name);
    write("user.email", page.user_email, page.user_email_level, message.email);
}
