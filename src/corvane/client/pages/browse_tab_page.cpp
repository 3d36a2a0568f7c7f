#include "corvane/client/pages/browse_tab_page.h"

#include "corvane/client/loop/page_posts.h"
#include "corvane/client/pages/empty_builder.h"

repository_subscription browse_tab_page::subscriptions(const page_posts& posts) {
    return page_->subscriptions(posts.browse);
}

std::unique_ptr<control_builder>
browse_tab_page::render(const repo_client_context&, const repo_client_changes&, const page_posts&) const {
    return std::make_unique<empty_builder>();
}
