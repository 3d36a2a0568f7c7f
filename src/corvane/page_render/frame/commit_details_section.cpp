// Gathers what the commit details show from the page: the commit, its signature check, its parents'
// subjects, the editing state, the menus and the page's per-file answers.
#include "corvane/page_render/frame/commit_details_section.h"

#include "corvane/browse/subscriptions/file_keys.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/page_render/history/history_row_texts.h"
#include "corvane/page_render/menus/history_context_menu.h"
#include "corvane/views/details/commit_details.h"
#include "corvane/views/history/commit_annotations.h"
#include "ostrel/objects/commit_parser.h"

#include <algorithm>

// Collects the selected commit's loaded data into one inputs record and hands it to the overload
// that builds the view. It returns null when the commit's record is not loaded. Data still on its
// way does not stop the rendering: a missing signature or file list is passed as null and a
// missing parent subject as empty text. Several inputs are pointers into the page's delivered
// data, so that data must stay in place while they are used.
std::unique_ptr<control_builder> render_commit_details(const page_render_call& call, int32_t row,
                                                       const ostrel::object_id& base,
                                                       const std::vector<ostrel::diff_summary_entry>* summary,
                                                       const commit_badge_functions& badges) {
    const render_reads& page = call.page;
    const browse_delivered_state& delivered = page.delivered();
    const ostrel::object_id id = selected_commit(page);
    const commit* shown = delivered.find_loaded_commit(id);
    if (!shown)
        return nullptr;

    commit_details_inputs inputs;
    inputs.shown = shown;
    const auto signature = std::find_if(delivered.signatures.begin(), delivered.signatures.end(),
                                        [&](const signature_delivery& d) { return d.first == id; });
    // Null tells the view that no signature result has been delivered for this commit.
    inputs.signature = signature == delivered.signatures.end() ? nullptr : &signature->second;
    inputs.highlight_missing_key = page.file_view().highlight_missing_key;
    inputs.show_unsigned = page.file_view().highlight_unsigned;
    inputs.selection_description = page.message().commit_message_status;
    // A range is compared with its last commit rather than with the first parent.
    inputs.show_diffing_from = shown->parents.empty() || shown->parents.front() != base;
    inputs.diffing_from = base;
    inputs.files = summary;
    // The failure is looked up for the same base and commit pair that the summary describes, so an
    // error from another comparison is not shown.
    if (const std::string* failed = delivered.tree_diff_error(base, id))
        inputs.files_error = *failed;
    // Every parent adds exactly one entry, in parent order, so positions match shown->parents. The
    // entry is the first line of a loaded message, a fixed text after a failed read, or empty
    // while neither has arrived.
    for (const ostrel::object_id& parent : shown->parents) {
        const commit* loaded = delivered.find_loaded_commit(parent);
        if (loaded)
            inputs.parent_subjects.push_back(ostrel::first_line(substring(loaded->message)).to_string());
        else if (delivered.commit_read_error(parent))
            inputs.parent_subjects.push_back(unreadable_commit_text);
        else
            inputs.parent_subjects.emplace_back();
    }
    // A count of 0 can mean no changes or a list not loaded yet; inputs.files is null only in the
    // second case.
    inputs.changed_file_count = summary ? summary->size() : 0;
    // The menu callback may run after this function has returned, so it captures its own copy of
    // the page reads, the row and the loader, not references to locals.
    const history_menu_reads menu_page = page;
    resource_loader* menus = call.client.resources;
    inputs.customise_menu = [menu_page, row, menus](menu_item_t* menu, memory_arena* arena) {
        history_context_menu(menu_page, row, menus, *menu, *arena);
    };
    // Built from both the commit and its base, the two ends of the comparison shown.
    inputs.key_prefix = commit_file_key_prefix(id, base);
    inputs.branches = badges.branches;
    inputs.tags = badges.tags;
    context_variables(page, inputs.arguments);
    const std::vector<ostrel::reflog_entry>& stashes = page.refs().stashes;
    // A commit counts as a stash when some stash entry's new_id equals its id.
    inputs.is_stash = std::any_of(stashes.begin(), stashes.end(),
                                  [&](const ostrel::reflog_entry& stash) { return stash.new_id == id; });
    inputs.editing = is_editing_selected_commit(page);
    inputs.edited_text = std::string(page.message().edited_message(id));
    inputs.clock = page.location().time_format;

    // Copies just the fields that the details view takes. The collapse function is passed on as
    // received, so a changed default already applied to the call's context carries over.
    const browse_page_context& context = call.context;
    inputs.context.working_dir = context.working_dir;
    inputs.context.file_diffs = context.file_diffs;
    inputs.context.selected_file = context.selected_file;
    inputs.context.diff_style = context.diff_style;
    inputs.context.is_file_collapsed = context.is_file_collapsed;
    inputs.context.image_diffs = context.image_diff_table;
    inputs.context.timers = context.timers;
    inputs.context.environment = context.environment;
    inputs.context.menus = menus;
    inputs.context.post = context.post;
    return render_commit_details(std::move(inputs));
}
