// The welcome, preferences and merge pages. Until their own views land they render nothing; the
// welcome page already holds its clone form and the browse page it shows recent repositories with,
// the merge page the four files it merges.
#pragma once

#include "corvane/browse/page/browse_page.h"
#include "corvane/client/pages/clone_page.h"
#include "corvane/client/pages/tab_page.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class text_control_environment;
class value;

class welcome_page : public tab_page {
public:
    // Kind of the welcome message that carries the clipboard's text to the clone form.
    static constexpr int32_t clone_clipboard_text_message = 3;

    // saved_state: the application's, where the recent repositories are kept (not owned).
    welcome_page(value* saved_state, std::string last_clone_folder);
    // The embedded browse page goes before the clone form.
    ~welcome_page() override;

    value* saved_state() const { return saved_state_; }
    const clone_page& clone() const { return clone_; }
    const browse_page& embedded_page() const { return *browse_; }

    repo_client_message_kind message_kind() const override { return repo_client_message_kind::welcome; }
    void update(const repo_client_context&, repo_client_changes&, std::vector<app_effect>*, const page_posts&,
                repo_client_message&& message) override;
    std::unique_ptr<control_builder> render(const repo_client_context&, const repo_client_changes&,
                                            const page_posts&) const override;
    tab_title title() const override { return {"New Tab", "Corvane", {}, 0}; }
    // Once the clone form has been offered the clipboard.
    bool is_ready() const override { return clone_.clipboard_offered(); }

private:
    value* saved_state_;
    clone_page clone_;
    std::unique_ptr<browse_page> browse_;
};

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
