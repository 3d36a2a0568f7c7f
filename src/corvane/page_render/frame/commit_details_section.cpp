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

std::unique_ptr<control_builder> render_commit_details(const page_render_call& call, int32_t row,
                                                       const ostrel::object_id& base,
                                                       const std::vector<ostrel::diff_summary_entry>* summary,
                                                       const commit_badge_functions& badges) {
    const browse_page& page = call.page;
    const ostrel::object_id id = selected_commit(page);
    const commit* shown = page.find_loaded_commit(id);
    if (!shown)
        return nullptr;

    commit_details_inputs inputs;
    inputs.shown = shown;
    const auto signature = std::find_if(page.signatures.begin(), page.signatures.end(),
                                        [&](const signature_delivery& d) { return d.first == id; });
    inputs.signature = signature == page.signatures.end() ? nullptr : &signature->second;
    inputs.highlight_missing_key = page.highlight_missing_key;
    inputs.show_unsigned = page.highlight_unsigned;
    inputs.selection_description = page.commit_message_status;
    // A range is compared with its last commit rather than with the first parent.
    inputs.show_diffing_from = shown->parents.empty() || shown->parents.front() != base;
    inputs.diffing_from = base;
    inputs.files = summary;
    if (const std::string* failed = page.tree_diff_error(base, id))
        inputs.files_error = *failed;
    for (const ostrel::object_id& parent : shown->parents) {
        const commit* loaded = page.find_loaded_commit(parent);
        if (loaded)
            inputs.parent_subjects.push_back(ostrel::first_line(substring(loaded->message)).to_string());
        else if (page.commit_read_error(parent))
            inputs.parent_subjects.push_back(unreadable_commit_text);
        else
            inputs.parent_subjects.emplace_back();
    }
    inputs.changed_file_count = summary ? summary->size() : 0;
    const browse_page* model = &page;
    resource_loader* menus = call.client.resources;
    inputs.customise_menu = [model, row, menus](menu_item_t* menu, memory_arena* arena) {
        history_context_menu(*model, row, menus, *menu, *arena);
    };
    inputs.key_prefix = commit_file_key_prefix(id, base);
    inputs.branches = badges.branches;
    inputs.tags = badges.tags;
    page.context_variables(inputs.arguments);
    inputs.is_stash = std::any_of(page.stashes.begin(), page.stashes.end(),
                                  [&](const ostrel::reflog_entry& stash) { return stash.new_id == id; });
    inputs.editing = page.is_editing_selected_commit();
    inputs.edited_text = std::string(page.edited_message(id));
    inputs.clock = page.time_format;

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
