// Chooses which table of contents the page shows and hands it the page's loaded data.
#include "corvane/page_render/frame/table_of_contents_section.h"

#include "corvane/client/messages/repo_client_context.h"
#include "corvane/page_render/frame/page_keys.h"
#include "corvane/views/contents/table_of_contents.h"
#include "ostrel/repository/repository.h"

std::unique_ptr<control_builder> render_table_of_contents(const page_render_call& call) {
    const render_reads& page = call.page;
    const table_of_contents_services services{
        repo_view_context{call.client.timers, call.client.text_environment, call.client.windows},
        call.client.resources};
    if (working_directory_shown(page)) {
        // The same key as the working directory's details, so the tree lives as long as they do.
        return with_key(details_key{}, render_commit_dialog_table_of_contents(
                                           page, page.history().details_view, services, call.changes,
                                           call.post, ostrel::now_nanoseconds()));
    }
    commit_contents_inputs inputs;
    inputs.working = &page.working();
    inputs.history = &page.history();
    inputs.commit = selected_commit(page);
    inputs.base = selected_commit_id(page);
    inputs.tree_mode = table_of_contents_mode(page) == 1;
    inputs.contents_tab = page.layout().side_bar_tab == side_bar_tab_kind::table_of_contents;
    inputs.changes = find_tree_diff(page, inputs.base, inputs.commit, true);
    const auto& trees = page.delivered().trees;
    const auto tree = trees.find(inputs.commit);
    inputs.tree = tree == trees.end() ? nullptr : tree->second.get();
    return render_commit_details_table_of_contents(inputs, services, call.changes, call.post);
}
