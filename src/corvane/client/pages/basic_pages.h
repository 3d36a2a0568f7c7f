// The welcome, preferences and merge pages as the loop sees them until their own views land: they
// take their messages and render nothing.
#pragma once

#include "corvane/client/pages/tab_page.h"

class welcome_page : public tab_page {
public:
    repo_client_message_kind message_kind() const override { return repo_client_message_kind::welcome; }
    void update(const repo_client_context&, repo_client_changes&, std::vector<app_effect>*, const page_posts&,
                repo_client_message&&) override {}
    std::unique_ptr<control_builder> render(const repo_client_context&, const repo_client_changes&,
                                            const page_posts&) const override;
    tab_title title() const override { return {"New Tab", "Corvane", {}, 0}; }
};

class preferences_page : public tab_page {
public:
    repo_client_message_kind message_kind() const override { return repo_client_message_kind::preferences; }
    // Kind 0 asks to close the window.
    void update(const repo_client_context&, repo_client_changes&, std::vector<app_effect>* effects,
                const page_posts&, repo_client_message&& message) override;
    std::unique_ptr<control_builder> render(const repo_client_context&, const repo_client_changes&,
                                            const page_posts&) const override;
    tab_title title() const override { return {"Preferences", "Preferences", {}, 0}; }
};

class merge_page : public tab_page {
public:
    repo_client_message_kind message_kind() const override { return repo_client_message_kind::merge; }
    void update(const repo_client_context&, repo_client_changes&, std::vector<app_effect>*, const page_posts&,
                repo_client_message&&) override {}
    std::unique_ptr<control_builder> render(const repo_client_context&, const repo_client_changes&,
                                            const page_posts&) const override;
    tab_title title() const override { return {"Merge Tool", "Merge Tool", {}, 0}; }
};
