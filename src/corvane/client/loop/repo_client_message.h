// One message queued for a tab: a page's message, or a repository path that turns the tab into a
// browse page. Moved from the poster to the update, never copied.
#pragma once

#include "corvane/client/pages/page_messages.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

struct browse_page_message;

enum class repo_client_message_kind : int32_t {
    welcome = 0,
    preferences = 1,
    browse = 2,
    merge = 3,
    repository_path = 4,
};

// Browse messages can carry a whole snapshot: held on the heap so moving one is a pointer move.
struct browse_message_box {
    browse_message_box();
    explicit browse_message_box(browse_page_message&& message);
    browse_message_box(browse_message_box&&) noexcept;
    browse_message_box& operator=(browse_message_box&&) noexcept;
    ~browse_message_box();

    std::unique_ptr<browse_page_message> message;
};

struct repo_client_repository_path {
    std::string path;
};

struct repo_client_message {
    std::variant<welcome_page_message, preferences_page_message, browse_message_box, merge_page_message,
                 repo_client_repository_path>
        payload;

    repo_client_message_kind kind() const { return static_cast<repo_client_message_kind>(payload.index()); }
};
