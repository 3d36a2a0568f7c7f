// A page for driving a tab: it counts its messages, lets the test script what each update emits
// and what the subscription step does, and renders a label and a button whose click posts back.
#pragma once

#include "corvane/client/messages/page_posts.h"
#include "corvane/client/pages/tab_page.h"

#include <functional>
#include <string>
#include <vector>

// What a script reads of a message: the text it was posted with.
struct counter_message {
    std::string text;
};

class counter_page : public tab_page {
public:
    using update_script = std::function<void(counter_page& page, const counter_message& message,
                                             std::vector<app_effect>* effects, const page_posts& posts)>;

    int count = 0;
    std::vector<std::string> seen;                 // message texts, in update order
    mutable std::vector<int> rendered_counts;      // count at each render
    mutable std::vector<int> rendered_seen_counts; // messages seen at each render
    update_script on_update;
    std::function<void(repository_subscription&, const page_posts&)> on_subscribe;

    // Browse-kind pages record browse messages as "browse <kind>".
    repo_client_message_kind kind = repo_client_message_kind::welcome;
    // Posted through post_initial_state when set.
    std::function<void(const page_posts&)> initial_state;
    bool ready = true;

    repo_client_message_kind message_kind() const override { return kind; }
    void post_initial_state(const page_posts& posts) override {
        if (initial_state)
            initial_state(posts);
    }
    tab_title title() const override { return {"Counter", std::to_string(count / 10), {}, 0}; }
    bool has_local_changes() const override { return count >= 100; }
    bool is_ready() const override { return ready; }
    void update(const repo_client_context& context, repo_client_changes& changes,
                std::vector<app_effect>* effects, const page_posts& posts,
                repo_client_message&& message) override;
    repository_subscription subscriptions(const page_posts& posts) override;
    std::unique_ptr<control_builder> render(const repo_client_context& context,
                                            const repo_client_changes& changes,
                                            const page_posts& posts) const override;
};

// The classes of what the page renders.
inline constexpr const char* counter_label_class = "counter_label caption";
inline constexpr const char* counter_button_class = "counter_button primary";

// A welcome-kind message carrying text (a recent repository's row is the kind that carries one).
welcome_page_message text_message(std::string text);
