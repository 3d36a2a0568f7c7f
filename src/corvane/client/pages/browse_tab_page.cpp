/*
 * Connects the browse page model to the tab interface that the client drives. A message reaches
 * the model only if it carries a browse payload, and the model's changes and posts are passed as
 * the browse members of the client-wide records. Drawing goes the other way: the context supplies
 * the function that builds the view from the model, so this code depends on no view itself.
 */
#include "corvane/client/pages/browse_tab_page.h"

#include "core/fs/path.h"
#include "corvane/client/messages/page_posts.h"
#include "corvane/client/messages/repo_client_changes.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/client/pages/empty_builder.h"

void browse_tab_page::update(const repo_client_context&, repo_client_changes& changes,
                             std::vector<app_effect>* effects, const page_posts& posts,
                             repo_client_message&& message) {
    auto* browse = std::get_if<browse_page_message>(&message.payload);
    if (!browse)
        return;
    page_->update(&changes.browse, effects, posts.browse, std::move(*browse));
}

repository_subscription browse_tab_page::subscriptions(const page_posts& posts) {
    return page_->subscriptions(posts.browse);
}

std::unique_ptr<control_builder> browse_tab_page::render(const repo_client_context& context,
                                                         const repo_client_changes& changes,
                                                         const page_posts& posts) const {
    // The render function is optional; without it the tab shows an empty builder rather than
    // returning null.
    if (context.render_browse_page)
        return context.render_browse_page(*page_, context, changes.browse, posts.browse);
    return std::make_unique<empty_builder>();
}

tab_title browse_tab_page::title() const {
    const std::string& directory = page_->working_dir;
    return {path_file_name(substring(directory)).to_string(), directory, directory, 0};
}

// A repository without commits never becomes ready: its window is shown by the window's own
// fallback instead, as for any page that is slow to load.
bool browse_tab_page::is_ready() const {
    return !ostrel::object_id_is_zero(page_->head) && !page_->history.rows.empty();
}
