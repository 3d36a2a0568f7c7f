// The preferences and merge pages, and the welcome page beside them. Until their own views land the
// preferences and merge pages render nothing; the merge page already holds the four files it merges.
#pragma once

#include "corvane/browse/page/browse_page.h"
#include "corvane/client/pages/clone_page.h"
#include "corvane/client/pages/tab_page.h"
#include "corvane/client/pages/welcome/welcome_page.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class text_control_environment;
class value;

class preferences_page : public tab_page {
public:
    explicit preferences_page(text_control_environment* environment = nullptr) : environment_(environment) {}

    text_control_environment* environment() const { return environment_; }

    repo_client_message_kind message_kind() const override { return repo_client_message_kind::preferences; }
    // Kind 0 asks to close the window.
    void update(const repo_client_context&, repo_client_changes&, std::vector<app_effect>* effects,
                const page_posts&, repo_client_message&& message) override;
    std::unique_ptr<control_builder> render(const repo_client_context&, const repo_client_changes&,
                                            const page_posts&) const override;
    tab_title title() const override { return {"Preferences", "Preferences", {}, 0}; }

private:
    text_control_environment* environment_;
};

class merge_page : public tab_page {
public:
    merge_page() = default;
    // The four paths in the order the merge tool takes them.
    merge_page(std::array<std::string, 4> paths, text_control_environment* environment)
        : paths_(std::move(paths)), environment_(environment) {}

    const std::array<std::string, 4>& paths() const { return paths_; }

    repo_client_message_kind message_kind() const override { return repo_client_message_kind::merge; }
    // Until the merge tool lands the page ends only when told: a finished message tells every
    // waiter, once.
    void update(const repo_client_context&, repo_client_changes&, std::vector<app_effect>*, const page_posts&,
                repo_client_message&& message) override;
    std::unique_ptr<control_builder> render(const repo_client_context&, const repo_client_changes&,
                                            const page_posts&) const override;
    tab_title title() const override { return {"Merge Tool", "Merge Tool", {}, 0}; }

private:
    std::array<std::string, 4> paths_;
    std::vector<std::function<void(bool)>> waiters_;
    text_control_environment* environment_ = nullptr;
};
