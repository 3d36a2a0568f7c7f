// The merge tab: the merge tool on three files named on the command line, with no repository.
// It reads and merges the files when it is made, and finishes once, when the user saves or
// cancels, telling every waiter (a command-line client waiting for the result) how it ended.
#pragma once

#include "corvane/browse/model/browse_page_state_records.h"
#include "corvane/client/pages/tab_page.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Syntax;
class text_control_environment;
struct lexed_merge;

class merge_page : public tab_page {
public:
    merge_page() = default;
    // The four paths in the order base, left, right, merged (base may be empty); loads at once.
    merge_page(std::array<std::string, 4> paths, text_control_environment* environment);
    // A page closed before it finished tells its waiters false.
    ~merge_page() override;

    const std::array<std::string, 4>& paths() const { return paths_; }
    const std::shared_ptr<lexed_merge>& merge() const { return merge_; }
    const merge_status& status() const { return status_; }
    // Why the files could not be merged; empty when they were.
    const std::string& load_error() const { return load_error_; }
    bool done() const { return done_; }
    bool result() const { return result_; }

    repo_client_message_kind message_kind() const override { return repo_client_message_kind::merge; }
    // Wait adds a waiter, status stores the tool's status, finished finishes (once) and closes the tab.
    void update(const repo_client_context&, repo_client_changes&, std::vector<app_effect>* effects,
                const page_posts&, repo_client_message&& message) override;
    std::unique_ptr<control_builder> render(const repo_client_context& context, const repo_client_changes&,
                                            const page_posts& posts) const override;
    tab_title title() const override { return {"Merge Tool", "Merge Tool", {}, 0}; }

private:
    void on(merge_messages::wait& m, std::vector<app_effect>*);
    void on(merge_messages::status& m, std::vector<app_effect>*);
    void on(merge_messages::finished& m, std::vector<app_effect>* effects);
    void load();
    void finish(bool ok);

    std::array<std::string, 4> paths_;
    text_control_environment* environment_ = nullptr;
    SP<Syntax> syntax_;
    std::shared_ptr<lexed_merge> merge_;
    merge_status status_;
    std::string load_error_;
    bool result_ = false;
    bool done_ = false;
    std::vector<std::function<void(bool)>> waiters_;
};
