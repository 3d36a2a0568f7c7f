// Stand-ins for the history table, the ref badges and the page's context variables, which are
// built beside the page frame; this file goes when they land.
#include "corvane/browse/page/browse_page.h"
#include "corvane/page/frame/page_builders.h"
#include "corvane/page/history/history_table.h"
#include "corvane/views/history/commit_annotations.h"

std::unique_ptr<control_builder> render_history_table(const browse_page&, const repo_client_context&,
                                                      const browse_page_changes&, const browse_page_post&) {
    return render_loading_indicator();
}

std::unique_ptr<commit_annotations_builder> annotations_for(const browse_page&, const ostrel::object_id&,
                                                            bool, bool, bool, int32_t) {
    return std::make_unique<commit_annotations_builder>(
        std::vector<annotation_branch>{}, std::vector<std::string>{}, std::vector<std::string>{}, false, 0);
}

void browse_page::context_variables(context_variable_map&) const {}
