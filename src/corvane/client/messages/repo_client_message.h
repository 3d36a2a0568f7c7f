// One message queued for a tab: a page's message, or a repository path that turns the tab into a
// browse page. Moved from the poster to the update, never copied.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/client/messages/page_messages.h"

#include <cstdint>
#include <string>
#include <variant>

enum class repo_client_message_kind : int32_t {
    welcome = 0,
    preferences = 1,
    browse = 2,
    merge = 3,
    repository_path = 4,
};

struct repo_client_repository_path {
    std::string path;
};

struct repo_client_message {
    std::variant<welcome_page_message, preferences_page_message, browse_page_message, merge_page_message,
                 repo_client_repository_path>
        payload;

    repo_client_message_kind kind() const { return static_cast<repo_client_message_kind>(payload.index()); }
};
