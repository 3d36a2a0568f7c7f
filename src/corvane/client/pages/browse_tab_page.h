// The browse page as the loop drives it. It subscribes through the page model; its update and
// render join it with the page's message handling and views.
#pragma once

#include "corvane/browse/page/browse_page.h"
#include "corvane/client/pages/tab_page.h"

class browse_tab_page : public tab_page {
public:
    explicit browse_tab_page(std::unique_ptr<browse_page> page) : page_(std::move(page)) {}

    browse_page& page() { return *page_; }

    repo_client_message_kind message_kind() const override { return repo_client_message_kind::browse; }
    void update(const repo_client_context&, repo_client_changes&, std::vector<app_effect>*, const page_posts&,
                repo_client_message&&) override {}
    repository_subscription subscriptions(const page_posts& posts) override;
    std::unique_ptr<control_builder> render(const repo_client_context&, const repo_client_changes&,
                                            const page_posts&) const override;

private:
    std::unique_ptr<browse_page> page_;
};
