// Tabs for the window tests: a page with a fixed title, readiness and local changes, shown by a tab
// of the page kind the test names.
#pragma once

#include "corvane/client/loop/repo_client_control.h"
#include "corvane/client/pages/tab_page.h"
#include "corvane/client/service/repository_service.h"
#include "ui/builders/protocol/control_builder.h"

#include <memory>
#include <string>

class plain_page final : public tab_page {
public:
    explicit plain_page(std::string name) : name_(std::move(name)) {}

    bool ready = true;
    bool changes = false;
    int flushes = 0;
    // Counts flushes past the page's own end, for tests whose page goes with its window.
    int* flushes_outside = nullptr;

    void flush() override {
        ++flushes;
        if (flushes_outside)
            ++*flushes_outside;
    }
    repo_client_message_kind message_kind() const override { return repo_client_message_kind::welcome; }
    void update(const repo_client_context&, repo_client_changes&, std::vector<app_effect>*, const page_posts&,
                repo_client_message&&) override {}
    std::unique_ptr<control_builder> render(const repo_client_context&, const repo_client_changes&,
                                            const page_posts&) const override {
        return nullptr;
    }
    tab_title title() const override { return {name_, name_ + " window", "/repos/" + name_, 0}; }
    bool has_local_changes() const override { return changes; }
    bool is_ready() const override { return ready; }

private:
    std::string name_;
};

// A tab showing a plain page; a repository tab (path "/repos/<name>") unless kind says otherwise.
inline SP<repo_client_control> make_plain_tab(const std::string& name, plain_page** page = nullptr,
                                              repo_client_page_kind kind = repo_client_page_kind::browse) {
    SP<repo_client_control> tab(new repo_client_control({}, {}, nullptr, nullptr));
    auto made = std::make_unique<plain_page>(name);
    if (page)
        *page = made.get();
    repo_client_arguments arguments;
    if (kind == repo_client_page_kind::browse)
        arguments.payload = browse_page_arguments{"/repos/" + name};
    else if (kind == repo_client_page_kind::preferences)
        arguments.payload = preferences_page_arguments{};
    tab->model().set_page(std::move(made), arguments);
    return tab;
}
