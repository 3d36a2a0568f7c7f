// The model of one tab: the page it shows, and the routing of messages, subscriptions and render
// to that page.
#pragma once

#include "corvane/client/messages/repo_client_arguments.h"
#include "corvane/client/messages/repo_client_message.h"
#include "corvane/client/pages/tab_page.h"

#include <memory>
#include <vector>

class repo_client {
public:
    // The page's number in its subscription: its message kind plus one; 0 without a page.
    uint32_t page_number() const;

    // Releases the old page first, then builds the page the arguments select, so that a tab never
    // holds two pages.
    void set_page(const repo_client_context& context, const repo_client_arguments& arguments);
    // The same with a page made by the caller for those arguments.
    void set_page(std::unique_ptr<tab_page> page, repo_client_arguments arguments = {});
    tab_page* page() const { return page_.get(); }
    // The selector of the page shown.
    const repo_client_arguments& arguments() const { return arguments_; }

    // Routes one message: a page message to the page of its kind (else dropped), a repository path
    // to a new browse page whose saved state is posted for restoring in the same pass.
    void update(const repo_client_context& context, repo_client_changes& changes,
                std::vector<app_effect>* effects, const page_posts& posts, repo_client_message&& message);
    // Empty without a page; the loop stamps page_number.
    repository_subscription subscriptions(const page_posts& posts);
    // Null without a page.
    std::unique_ptr<control_builder> render(const repo_client_context& context,
                                            const repo_client_changes& changes,
                                            const page_posts& posts) const;

    tab_title title() const;
    bool has_local_changes() const;
    bool is_ready() const;

private:
    std::unique_ptr<tab_page> page_;
    repo_client_arguments arguments_;
};
