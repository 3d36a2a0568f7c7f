// The browse page's update: one message dispatched to the handler of its kind, then the after-step
// that keeps the file views in line with the page.
#include "corvane/browse/page/browse_page.h"
#include "corvane/browse/page/browse_page_update_after_step.h"
#include "corvane/browse/page/browse_page_update_call.h"
#include "corvane/browse/page/browse_page_update_hooks.h"

#include "corvane/browse/effects/effect_builders.h"

#include <utility>

namespace {

using k = browse_page_message_kind;

// Runs the handler of the message's group; says whether the after-step follows.
after_step dispatch(browse_page& page, const browse_page_update_call& call, browse_page_message& message) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a kind added without a case. Case labels stacked without statements share the handler
    // call below them, and each branch returns, so no group falls into the next.
    switch (message.kind) {
    case k::show_error:
        // The text is moved out of the payload, which leaves the message's string unspecified, so
        // nothing after this may read it. std::get relies on the payload check made in update,
        // because a variant holding another type would throw here.
        call.emit(make_dialog_app_effect(
            dialog_effect{dialog_error{std::move(std::get<std::string>(message.payload))}}));
        // The after-step follows even when the call has no effect list and emit dropped the
        // dialog.
        return after_step::run;
    // The braces give highlight its own scope; without them the later case labels would jump past
    // its initialization, which C++ rejects.
    case k::focus_highlight: {
        control_effect highlight;
        highlight.kind = control_effect_kind::show_focus_highlight;
        call.emit(app_effect{std::move(highlight)});
        return after_step::run;
    }
    case k::show_dialog:
        // The poster has already built the dialog, so it is passed on as it stands, by move.
        call.emit(make_dialog_app_effect(std::move(std::get<dialog_effect>(message.payload))));
        return after_step::run;

    case k::restore_state:
    case k::load_settings:
        handle_saved_state_messages(page, call, message);
        return after_step::run;
    case k::repository_snapshot:
        handle_snapshot_message(page, call, message);
        return after_step::run;
    case k::refresh_upstream_status:
        handle_upstream_status_message(page, call, message);
        return after_step::run;

    case k::run_git_command:
    case k::confirm_git_command:
    case k::cancel_git_command:
    case k::rescan:
    case k::show_git_command_history:
    case k::set_command_history_row:
    case k::command_started:
    case k::command_output:
    case k::command_finished:
    case k::hide_command_status:
        handle_git_command_messages(page, call, message);
        return after_step::run;

    case k::commit_template:
    case k::set_commit_message:
    case k::set_commit_message_status:
    case k::commit:
    case k::edit_commit_message:
    case k::cancel_edit_commit_message:
    case k::save_commit_message:
    case k::show_commit_message_history:
    case k::squash_with_parent:
    case k::edit_git_user:
    case k::set_git_user:
        handle_commit_messages(page, call, message);
        return after_step::run;

    case k::set_history_selection:
    case k::set_details_view:
    case k::set_visible_history_rows:
    case k::toggle_side_bar:
    case k::toggle_console:
    case k::set_side_bar_state:
    case k::set_command_history_state:
    case k::show_history:
    case k::show_table_of_contents:
    case k::show_locations:
    case k::toggle_layout:
    case k::navigate_back:
    case k::navigate_forward:
    case k::show_command_palette:
    case k::hide_overlay:
    case k::navigate_to_commit:
    case k::navigate_to_commit_text:
    case k::navigate_to_parent:
    case k::navigate_to_child:
    case k::navigate_to_head:
    case k::navigate_to_commit_dialog:
    case k::toggle_search:
    case k::search:
    case k::exit_blame:
    case k::blame_file:
    case k::set_blame_line:
    case k::blame_file_at:
    case k::view_tree:
    case k::exit_tree_mode:
    case k::toggle_diverged_banner:
    case k::search_input:
        handle_navigation_messages(page, call, message);
        return after_step::run;

    case k::toggle_refs_filter:
    case k::focus_refs_filter:
    case k::set_refs_filter:
    case k::set_ref_hidden:
    case k::hide_commit_refs:
    case k::hide_all_refs_except:
    case k::hide_all_refs_except_commit_refs:
    case k::show_all_refs:
    case k::set_ref_expanded:
        handle_ref_visibility_messages(page, call, message);
        return after_step::run;

    case k::commit_graph_loaded:
    case k::filtered_graph:
    case k::collapse_merge:
    case k::expand_merge:
    case k::set_merge_expanded:
        handle_history_row_messages(page, call, message);
        return after_step::run;

    case k::deliver_commits:
    case k::deliver_signatures:
    case k::deliver_tree_diffs:
    case k::deliver_file_diffs:
    case k::deliver_merges:
    case k::deliver_blames:
    case k::deliver_blobs:
    case k::deliver_trees:
    case k::toggle_untracked_files:
    case k::toggle_file_collapsed:
    case k::toggle_section_files:
    case k::toggle_working_files:
    case k::expand_directory:
    case k::toggle_files_filter:
    case k::focus_files_filter:
    case k::set_files_filter:
    case k::set_automatic_diff_style:
    case k::toggle_image_diff_style:
    case k::set_image_diff_state:
    case k::set_ignore_whitespace:
    case k::set_resize_commit_sections:
    case k::toggle_full_context:
    case k::expand_hunk_context:
        // This is the one group whose handler decides about the after-step itself. Its result goes
        // back unchanged, while the other branches fix the answer at run.
        return handle_file_view_messages(page, call, message);

    case k::open_merge_tool:
    case k::set_merge_tool_view:
    case k::edit_gitflow_config:
    case k::set_gitflow_config:
    case k::open_submodule:
    case k::show_merge_helper:
    case k::set_merge_options:
        handle_merge_and_submodule_messages(page, call, message);
        return after_step::run;
    }
    // Reached only by a kind that no case lists. It returns skip, so such a message changes
    // nothing and the file views are not brought in line either.
    return after_step::skip;
}

} // namespace

// Both changes and effects may be null: a null changes discards the record, a null effects drops
// what the handlers emit. The message is moved from only after the check passes, so a rejected one
// is left intact for the caller.
void browse_page::update(const repo_client_context& context, browse_page_changes* changes,
                         std::vector<app_effect>* effects, browse_page_post post,
                         browse_page_message&& message) {
    // A kind outside the table, or a payload another kind carries, is a poster's fault; the page
    // stays as it is rather than reading the wrong record.
    if (!browse_page_message_is_well_formed(message))
        return;
    // Stands in when the caller wants no record. It is declared at function scope because the
    // reference below may bind to it and must stay valid through the after-step.
    browse_page_changes unrecorded;
    browse_page_changes& record = changes ? *changes : unrecorded;
    // The initializers follow the member order of the struct. The call holds references to record
    // and to the by-value post parameter, so a handler must not keep it beyond this update.
    const browse_page_update_call call{context, record, effects, post};
    // The handlers take a mutable reference and may move the payload out, so they work on a local
    // that is dropped on return.
    browse_page_message handled = std::move(message);
    // The handler finishes before the after-step starts, and both get the same record, so the
    // after-step sees what the handler noted. For example, show_error with a null effects emits
    // nothing, returns run, and the after-step still runs.
    if (dispatch(*this, call, handled) == after_step::run)
        run_update_after_step(*this, record);
}
