// The details panel's commit dialog: the page's data handed to the dialog's render.
#include "corvane/page_render/frame/section_adapters.h"

#include "corvane/browse/contents/table_of_contents_model.h"
#include "corvane/views/commit_dialog/commit_dialog.h"
#include "ostrel/repository/repository.h"
#include "ui/builders/protocol/control_builder.h"

namespace {

// Turns one section's entries of the page's change list into the row form the dialog takes, in the
// same order. Unmerged, modified and untracked are tested by name and whatever is left reads the
// staged list, so a new file_section value needs its own case here.
row_change_list section_changes(const browse_page_changes& changes, file_section section) {
    const change_list which = section == section_unmerged    ? change_list::unmerged_files
                              : section == section_modified  ? change_list::modified_files
                              : section == section_untracked ? change_list::untracked_files
                                                             : change_list::staged_files;
    row_change_list out;
    for (const list_change& c : changes.list(which))
        out.push_back({int64_t(c.index), int64_t(c.removed), int64_t(c.inserted), c.kind});
    return out;
}

} // namespace

std::unique_ptr<control_builder> render_commit_dialog(const page_render_call& call, bool message_at_top) {
    const browse_working_state& working = call.page.working();
    const browse_commit_message_state& message = call.page.message();
    const browse_repository_state& repository = call.page.repository();
    const browse_layout_state& layout = call.page.layout();
    const browse_page_context& context = call.context;
    commit_dialog_inputs in;
    // These eight fields hold addresses inside the page's working state, not copies, so that state
    // must stay in place for as long as the inputs are used.
    in.modified_files = &working.modified_files;
    in.untracked_files = &working.untracked_files;
    in.staged_files = &working.staged_files;
    in.unmerged_files = &working.unmerged_files;
    in.modified_tree = &working.table_of_contents.modified_entries;
    in.untracked_tree = &working.table_of_contents.untracked_entries;
    in.staged_tree = &working.table_of_contents.staged_entries;
    in.unmerged_tree = &working.table_of_contents.unmerged_entries;
    in.commit_message = message.commit_message;
    in.selection_description = message.commit_message_status;
    in.message_at_top = message_at_top;
    in.empty_message_warning = message.empty_message_warning;
    in.previous_commit_messages = message.previous_commit_messages;
    // A merge shows in a non-empty list of heads, while a cherry-pick or a revert shows in a
    // single id, where the zero id stands for none in progress.
    in.merging = !repository.merge_heads.empty();
    in.cherry_picking = !ostrel::object_id_is_zero(repository.cherry_pick_head);
    in.reverting = !ostrel::object_id_is_zero(repository.revert_head);
    in.rebasing = repository.rebase_in_progress;
    in.rebase_stopped_for_edit = repository.rebase_paused;
    in.untracked_expanded = layout.show_untracked_files;
    in.resize_enabled = layout.resize_commit_sections;
    in.status_loaded = repository.repository_loaded;
    in.user_name = context.user_name;
    in.user_email = context.user_email;
    in.selected_file = context.selected_file;
    // The clock is read once per render, so whatever is worked out from these inputs shares one
    // moment.
    in.now = ostrel::now_nanoseconds();

    // A reference into `in`, not a separate object: filling it fills the inputs passed on at the
    // end.
    working_rows_context& rows = in.context;
    rows.working_dir = context.working_dir;
    rows.diff_style = context.diff_style;
    rows.is_file_collapsed = context.is_file_collapsed;
    rows.has_full_context = context.has_full_context;
    rows.diff_size_limit = context.diff_size_limit;
    rows.load_large_diff = context.load_large_diff;
    rows.file_diffs = context.file_diffs;
    rows.image_diffs = context.image_diff_table;
    rows.environment = context.environment;
    rows.timers = context.timers;
    rows.menus = page_menu_loader(call.client);
    // The lambda below holds the address of the changes rather than a copy, so the changes must
    // outlive each use of the callback. In return the list is converted only when a section asks
    // for it.
    const browse_page_changes* changes = &call.changes;
    rows.changes = [changes](file_section section) { return section_changes(*changes, section); };
    rows.post = context.post;
    // Picks the overload that takes the dialog's inputs, so this is not a recursive call.
    return render_commit_dialog(in);
}
