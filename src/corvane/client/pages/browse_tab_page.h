// The browse page as the loop drives it. It updates and subscribes through the page model; its
// render joins it with the page's views.
#pragma once

#include "corvane/browse/model/browse_page.h"
#include "corvane/client/pages/tab_page.h"
#include "corvane/client/service/lexed_diff_display.h"

class browse_tab_page : public tab_page {
public:
    explicit browse_tab_page(std::unique_ptr<browse_page> page) : page_(std::move(page)) {
        page_->diff_display = &diff_display_;
    }

    browse_page& page() { return *page_; }
    const browse_page& page() const { return *page_; }

    repo_client_message_kind message_kind() const override { return repo_client_message_kind::browse; }
    void update(const repo_client_context& context, repo_client_changes& changes,
                std::vector<app_effect>* effects, const page_posts& posts,
                repo_client_message&& message) override;
    repository_subscription subscriptions(const page_posts& posts) override;
    std::unique_ptr<control_builder> render(const repo_client_context&, const repo_client_changes&,
                                            const page_posts&) const override;

    // The working directory's last folder, the working directory, and the working directory.
    tab_title title() const override;
    // Unmerged, modified or staged files; untracked files are not local changes.
    bool has_local_changes() const override { return page_->has_local_changes(); }
    // Once HEAD's commit and at least one history row are known, or once the repository has been
    // scanned completely: a repository without commits is ready too.
    bool is_ready() const override;
    void use_symbol_settings(symbol_index_settings* settings) override {
        diff_display_.use_symbol_settings(settings);
    }

private:
    // Declared first: the page points at it until both go.
    lexed_diff_display diff_display_;
    std::unique_ptr<browse_page> page_;
};
