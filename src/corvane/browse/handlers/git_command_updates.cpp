// The browse page's update for git commands: running, confirming and cancelling them, and the
// command history with its status line and the timers that hide it.
#include "corvane/browse/handlers/git_command_updates.h"

#include "corvane/browse/effects/effect_builders.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/operations/dates/date_text.h"

#include <memory>
#include <utility>

namespace {

// Counted from the moment command_finished shows the status, not from the start of the command.
constexpr int32_t status_visible_ms = 15000;
// Counted from the start of the unstaging command; the timer runs on whether or not the command
// ends sooner.
constexpr int32_t unstage_freeze_ms = 10000;

// Unstaging files, or taking a hunk or lines out of the index rather than staging them from the
// work tree.
bool unstages(const git_command& command) {
    if (command.kind() == git_command_kind::unstage_files)
        return true;
    // Other payloads give null here, so every command that is neither an unstaging of files nor a
    // hunk ends as false.
    const stage_hunk_payload* hunk = command.get_if<stage_hunk_payload>();
    return hunk && !is_working_directory_id(hunk->key.new_id);
}

// What git prints when the repository belongs to another user: older versions say the first,
// newer ones the second.
bool reports_unsafe_repository(const std::string& text) {
    return text.find("fatal: unsafe repository") != std::string::npos ||
           text.find("detected dubious ownership in repository at") != std::string::npos;
}

// The repair for a repository git refuses: trust working_dir, then run the refused command again.
browse_messages::confirm_git_command unsafe_repository_repair(const browse_location_state& page,
                                                              const git_command& refused) {
    // The refused command is copied, so its history entry keeps its own. Holding the copy by
    // pointer lets one command carry another, and after_success runs it once the trust command
    // succeeds.
    git_command trust{safe_directory_payload{page.working_dir, std::make_shared<const git_command>(refused)}};
    return {"Git considers this repository to be unsafe \nas it is owned by a different user.\n\n"
            "Would you like to mark \"" +
                page.working_dir + "\" as safe?",
            "Unsafe Repository", "Mark Safe and Rerun", std::move(trust)};
}

// Does what a successful command still owes the page. It can raise show but never clears it, so
// the caller's choice stands unless a branch here insists on the status line.
void after_success(page_parts<browse_commit_message_state, browse_delivered_state> page,
                   const browse_page_update_call& call, const command_record& entry, bool& show) {
    const git_command& command = entry.command;
    if (const auto* edit = command.get_if<edit_commit_payload>()) {
        // Reached only on success, so a failed edit keeps the text the user typed for this commit.
        page.message().edited_commit_messages.erase(edit->commit);
    } else if (command.get_if<cherry_pick_hunk_payload>() || command.get_if<revert_hunk_payload>()) {
        // Shows the status even when always_show_command_status is off.
        show = true;
    } else if (const auto* interactive = command.get_if<interactive_edit_payload>()) {
        const edit_request& request = interactive->request;
        if (request.sub_kind != commit_edit_action_kind::edit_contents)
            return;
        // A commit that is not loaded leaves the message box as it was.
        if (const commit* edited = page.delivered().find_loaded_commit(request.commit)) {
            // The current text must be saved before the next line overwrites it.
            page.message().saved_commit_message = page.message().commit_message;
            page.message().commit_message = edited->message;
        }
    } else if (const auto* trust = command.get_if<safe_directory_payload>()) {
        // A trust command without a command to rerun ends here; otherwise the rerun takes the same
        // path as a first run.
        if (trust->rerun)
            call.follow_up(browse_messages::run_git_command{*trust->rerun});
    }
}

} // namespace

// Only hands the command over. The history entry is made later, when command_started arrives.
void handle_message(browse_location_state& page, const browse_page_update_call& call,
                    browse_messages::run_git_command& message) {
    // Read before the command is moved into the effect below, after which its kind can no longer
    // be relied on.
    const bool stage_all = message.command.kind() == git_command_kind::stage_all;
    call.emit(
        make_repository_app_effect(make_repository_effect(page.working_dir, std::move(message.command))));
    // The focus moves at once, without waiting for the staging to succeed.
    if (stage_all)
        call.emit(make_focus_app_effect(page_control::commit_message_container));
}

void handle_message(page_parts<>, const browse_page_update_call& call,
                    browse_messages::confirm_git_command& message) {
    std::string text = message.message, title = message.title, caption = message.button_caption;
    // The user answers after this handler has returned, so the callback owns the command and its
    // own copy of post instead of referring to the message or the call.
    call.emit(make_dialog_app_effect(
        make_confirmation_dialog(std::move(text), std::move(title), std::move(caption),
                                 [command = std::move(message.command), post = call.post] {
                                     post(browse_messages::run_git_command{command});
                                 })));
}

// The history entry is left alone here; command_finished marks it cancelled when the result says
// so.
void handle_message(page_parts<>, const browse_page_update_call& call,
                    browse_messages::cancel_git_command& message) {
    call.emit(make_repository_app_effect(repository_effect{repository_cancel{message.id}}));
}

void handle_message(page_parts<>, const browse_page_update_call& call, browse_messages::rescan&) {
    call.emit(make_repository_app_effect(repository_effect{repository_rescan{}}));
}

void handle_message(page_parts<browse_mode_state, browse_command_history_state> page,
                    const browse_page_update_call&, browse_messages::show_git_command_history&) {
    page.mode().overlay = page_overlay::command_history;
    page.command_history().command_status_visible = false;
}

void handle_message(browse_command_history_state& page, const browse_page_update_call&,
                    browse_messages::set_command_history_row& message) {
    page.command_history_row = message.row;
}

void handle_message(page_parts<browse_history_state, browse_command_history_state> page,
                    const browse_page_update_call& call, browse_messages::command_started& message) {
    if (unstages(message.command)) {
        // A new number for each unstaging tells its timer from older ones: if the count was 4, two
        // quick unstagings send 5 and 6, and the first timer arrives when the history already
        // holds 6.
        const uint64_t generation = ++page.history().unstage_generation;
        call.emit(make_timeout_app_effect(
            [post = call.post, generation] {
                post(browse_messages::set_resize_commit_sections{true, generation});
            },
            unstage_freeze_ms));
    }
    // Moves the command out of the message, so the unstages check has to come first.
    const bool dropped = page.command_history().command_history.push_back(
        {message.id, std::move(message.command), {}, {}, command_status::running, now_packed_time()});
    std::vector<list_change>& rows = call.changes.list(change_list::command_history);
    // The oldest row leaves the view with its entry, so the rows stay in step with the history.
    if (dropped)
        rows.push_back({0, 1, 0, row_animation::none});
    // The size is taken after the push. With a full history of 100 entries, the removal above
    // leaves 99 rows and this one goes in at index 99.
    rows.push_back({page.command_history().command_history.size() - 1, 0, 1, row_animation::none});
    call.follow_up(browse_messages::set_command_history_row{0});
}

void handle_message(browse_command_history_state& page, const browse_page_update_call&,
                    browse_messages::command_output& message) {
    // Pieces are joined in the entry, so a phrase split between two of them is still found when
    // the command finishes. Output for an entry no longer in the history is dropped.
    if (command_record* entry = page.command_history.find(message.id))
        entry->output += message.text;
}

void handle_message(page_parts<const browse_location_state, browse_commit_message_state,
                               browse_delivered_state, browse_mode_state, browse_command_history_state>
                        page,
                    const browse_page_update_call& call, browse_messages::command_finished& message) {
    command_record* entry = page.command_history().command_history.find(message.id);
    // An unknown id or a second finish changes nothing, so the steps below run once per entry.
    if (!entry || entry->finished())
        return;
    bool show = false;
    if (message.result.success) {
        entry->status = command_status::succeeded;
        show = page.command_history().always_show_command_status &&
               page.mode().overlay != page_overlay::command_history;
        after_success(page, call, *entry, show);
    } else {
        // Cancellation is recognised by this exact text; any other message counts as a failure.
        entry->status = message.result.message == "Cancelled by user" ? command_status::cancelled
                                                                      : command_status::failed;
        entry->error = message.result.message;
        // A failed commit gives the message back unless the user has typed a new one.
        if (entry->command.kind() == git_command_kind::commit &&
            (page.message().commit_message.empty() ||
             page.message().commit_message == page.message().commit_template))
            page.message().commit_message = page.message().message_before_commit;
        // Git's complaint may be in either text. The repair dialog takes the place of the status
        // line, and the commit message has already been given back by this point.
        if (reports_unsafe_repository(entry->output) || reports_unsafe_repository(entry->error)) {
            call.follow_up(unsafe_repository_repair(page.location(), entry->command));
            return;
        }
        // A failed or cancelled command shows its status whatever always_show_command_status says,
        // unless the history overlay is open.
        show = page.mode().overlay != page_overlay::command_history;
    }
    if (!show)
        return;
    page.command_history().command_status_visible = true;
    call.emit(make_timeout_app_effect(
        [post = call.post, id = message.id] { post(browse_messages::hide_command_status{id}); },
        status_visible_ms));
}

void handle_message(browse_command_history_state& page, const browse_page_update_call&,
                    browse_messages::hide_command_status& message) {
    // Without an id the line is hidden at once. With one, only the newest command's timer counts:
    // if command 8 has started since 7 finished, the timer of 7 leaves the line up.
    if (message.newest_id &&
        (page.command_history.empty() || page.command_history.newest().id != *message.newest_id))
        return;
    page.command_status_visible = false;
}
