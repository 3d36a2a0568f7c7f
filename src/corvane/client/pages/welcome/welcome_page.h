// The page a new tab shows: opening or creating a local repository, the most recent repositories
// and the clone form, as a dialog over an empty repository page.
#pragma once

#include "corvane/browse/model/browse_page.h"
#include "corvane/client/pages/clone_page.h"
#include "corvane/client/pages/tab_page.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class value;

class welcome_page : public tab_page {
public:
    // saved_state: the application's, whose "recent" list the page shows (not owned, may be null).
    welcome_page(value* saved_state, std::string last_clone_folder);
    // The backdrop goes before the clone form.
    ~welcome_page() override;

    value* saved_state() const { return saved_state_; }
    const clone_page& clone() const { return clone_; }
    const browse_page& embedded_page() const { return *browse_; }
    // The recent repositories, most recent first; empty without a saved state.
    const std::vector<value>& recent() const;

    repo_client_message_kind message_kind() const override { return repo_client_message_kind::welcome; }
    // One effect for each button or row; the clone form's messages go to the clone form.
    void update(const repo_client_context&, repo_client_changes&, std::vector<app_effect>* effects,
                const page_posts&, repo_client_message&& message) override;
    std::unique_ptr<control_builder> render(const repo_client_context& context, const repo_client_changes&,
                                            const page_posts& posts) const override;
    tab_title title() const override { return {"New Tab", "Corvane", {}, 0}; }
    // Once the clone form has looked at the clipboard, so a window never waits on an empty one.
    bool is_ready() const override { return clone_.clipboard_looked_at(); }

private:
    // One handler per message kind.
    void on(welcome_messages::open_repository&, std::vector<app_effect>* effects, const page_posts&);
    void on(welcome_messages::new_repository&, std::vector<app_effect>* effects, const page_posts&);
    void on(welcome_messages::more_recent_repositories&, std::vector<app_effect>* effects, const page_posts&);
    void on(welcome_messages::open_recent_repository& m, std::vector<app_effect>* effects, const page_posts&);
    void on(welcome_messages::clone_form& m, std::vector<app_effect>* effects, const page_posts& posts);

    // The clone form's messages travel wrapped in the welcome page's own; empty without a post.
    static clone_page_post clone_post(const page_posts& posts);

    value* saved_state_;
    clone_page clone_;
    std::unique_ptr<browse_page> browse_;
};

// std::function: the page's one way to post its messages, from the tab.
using welcome_post = std::function<void(welcome_page_message&&)>;

// The dialog's content: title, local section, the first three recent repositories (and "View More…"
// past three), the clone form; clone_form may be null (nothing shown).
std::unique_ptr<control_builder> render_welcome_content(const std::vector<value>& recent,
                                                        std::unique_ptr<control_builder> clone_form,
                                                        const welcome_post& post);
// One recent repository's row: the folder icon and the path in native form.
std::unique_ptr<control_builder> render_recent_repository(substring path, const welcome_post& post);
std::unique_ptr<control_builder> render_more_recent_repositories(const welcome_post& post);
