/*
 * Gives the merge page an empty builder to draw and a way to end: update collects the callbacks of
 * wait messages, and a finished message calls them in the order they came.
 */
#include "corvane/client/pages/basic_pages.h"

#include "corvane/browse/effects/app_effect.h"
#include "corvane/client/loop/repo_client_message.h"
#include "corvane/client/pages/empty_builder.h"

#include <utility>

std::unique_ptr<control_builder> merge_page::render(const repo_client_context&, const repo_client_changes&,
                                                    const page_posts&) const {
    return std::make_unique<empty_builder>();
}

void merge_page::update(const repo_client_context&, repo_client_changes&, std::vector<app_effect>*,
                        const page_posts&, repo_client_message&& message) {
    auto* m = std::get_if<merge_page_message>(&message.payload);
    if (!m)
        return;
    if (m->kind == merge_wait_message && m->on_finished) {
        waiters_.push_back(std::move(m->on_finished));
    } else if (m->kind == merge_finished_message) {
        const bool success = m->text == "success";
        // The list is taken out before the calls, so waiters_ is already empty and a second
        // finished message does not call the same waiters again.
        for (std::function<void(bool)>& waiter : std::exchange(waiters_, {}))
            waiter(success);
    }
}
