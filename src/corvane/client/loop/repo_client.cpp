// Routing by message and page kind.
#include "corvane/client/loop/repo_client.h"

#include "corvane/client/loop/make_tab_page.h"
#include "corvane/client/messages/page_posts.h"
#include "corvane/client/messages/repo_client_context.h"
#include "ui/builders/protocol/control_builder.h"

// Zero is kept for a tab without a page: welcome, kind 0, gives 1 and merge, kind 3, gives 4.
uint32_t repo_client::page_number() const {
    return page_ ? static_cast<uint32_t>(page_->message_kind()) + 1 : 0;
}

void repo_client::set_page(const repo_client_context& context, const repo_client_arguments& arguments) {
    page_.reset();
    arguments_ = arguments;
    page_ = make_tab_page(context, arguments_);
}

void repo_client::set_page(std::unique_ptr<tab_page> page, repo_client_arguments arguments) {
    page_.reset();
    arguments_ = std::move(arguments);
    page_ = std::move(page);
}

// Each message is routed by the page present at that moment. When a path and then a welcome
// message come in one batch, the path installs a browse page, kind 2, and the welcome message,
// kind 0, is dropped.
void repo_client::update(const repo_client_context& context, repo_client_changes& changes,
                         std::vector<app_effect>* effects, const page_posts& posts,
                         repo_client_message&& message) {
    if (message.kind() == repo_client_message_kind::repository_path) {
        // The get cannot throw: kind() is the payload's index, and repository_path, 4, is the
        // index of this record.
        auto& path = std::get<repo_client_repository_path>(message.payload).path;
        // The two kind enums number the pages differently: browse is 1 in repo_client_page_kind
        // but 2 in repo_client_message_kind, so one must not be cast to the other.
        set_page(context, repo_client_arguments{browse_page_arguments{std::move(path)}});
        // The new page restores its state in this same pass, before it first renders.
        if (page_)
            page_->post_initial_state(posts);
        return;
    }
    // A message for a page the tab does not show is dropped.
    if (!page_ || page_->message_kind() != message.kind())
        return;
    page_->update(context, changes, effects, posts, std::move(message));
}

repository_subscription repo_client::subscriptions(const page_posts& posts) {
    return page_ ? page_->subscriptions(posts) : repository_subscription{};
}

std::unique_ptr<control_builder> repo_client::render(const repo_client_context& context,
                                                     const repo_client_changes& changes,
                                                     const page_posts& posts) const {
    // On null the loop uses an empty_builder, so a tab without a page still gets a content
    // control.
    return page_ ? page_->render(context, changes, posts) : nullptr;
}

tab_title repo_client::title() const {
    return page_ ? page_->title() : tab_title{};
}

bool repo_client::has_local_changes() const {
    return page_ && page_->has_local_changes();
}

bool repo_client::is_ready() const {
    return page_ && page_->is_ready();
}
