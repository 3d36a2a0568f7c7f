#include "corvane/client/pages/basic_pages.h"

#include "corvane/browse/effects/app_effect.h"
#include "corvane/client/pages/empty_builder.h"

std::unique_ptr<control_builder> welcome_page::render(const repo_client_context&, const repo_client_changes&,
                                                      const page_posts&) const {
    return std::make_unique<empty_builder>();
}

void preferences_page::update(const repo_client_context&, repo_client_changes&,
                              std::vector<app_effect>* effects, const page_posts&,
                              repo_client_message&& message) {
    const auto* m = std::get_if<preferences_page_message>(&message.payload);
    if (m && m->kind == 0 && effects)
        effects->push_back({close_window_effect{}});
}

std::unique_ptr<control_builder>
preferences_page::render(const repo_client_context&, const repo_client_changes&, const page_posts&) const {
    return std::make_unique<empty_builder>();
}

std::unique_ptr<control_builder> merge_page::render(const repo_client_context&, const repo_client_changes&,
                                                    const page_posts&) const {
    return std::make_unique<empty_builder>();
}
