/*
 * Builds the page a tab shows, chosen by the kind of its arguments. The browse kind goes through a
 * helper that prefers the context's own factory and otherwise builds the page from its path. The
 * caller owns the result.
 */
#include "corvane/client/loop/make_tab_page.h"

#include "corvane/browse/model/page_location.h"
#include "corvane/client/loop/basic_pages.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/client/pages/browse_tab_page.h"

namespace {

std::unique_ptr<tab_page> make_browse_tab_page(const repo_client_context& context, const std::string& path) {
    // When this hook is set it replaces the default entirely, and the previous commit messages
    // below are not read.
    if (context.make_browse_page)
        return context.make_browse_page(path);
    std::vector<std::string> messages;
    // Copied, so the page gets its own list and the context's stays intact for the next tab.
    if (context.previous_commit_messages)
        messages = *context.previous_commit_messages;
    return std::make_unique<browse_tab_page>(
        std::make_unique<browse_page>(discover_page_location(path), std::move(messages)));
}

} // namespace

std::unique_ptr<tab_page> make_tab_page(const repo_client_context& context,
                                        const repo_client_arguments& arguments) {
    switch (arguments.kind()) {
    case repo_client_page_kind::welcome:
        return std::make_unique<welcome_page>(
            context.saved_state, context.last_clone_folder ? *context.last_clone_folder : std::string());
    case repo_client_page_kind::browse:
        return make_browse_tab_page(context, std::get<browse_page_arguments>(arguments.payload).path);
    case repo_client_page_kind::merge: {
        // std::get throws if the payload does not match the kind, so the two must agree.
        const auto& given = std::get<merge_page_arguments>(arguments.payload).paths;
        return std::make_unique<merge_page>(
            std::array<std::string, 4>{given[0], given[1], given[2], given[3]}, context.text_environment);
    }
    case repo_client_page_kind::preferences:
        return std::make_unique<preferences_page>(context.text_environment);
    }
    return nullptr;
}
