// The post functions a tab hands its page: one per page kind, each holding the tab's alive token,
// so a function that outlives the tab drops its message.
#pragma once

#include "corvane/client/pages/page_messages.h"

#include <functional>

struct browse_page_message;

struct page_posts {
    std::function<void(welcome_page_message&&)> welcome;
    std::function<void(preferences_page_message&&)> preferences;
    std::function<void(browse_page_message&&)> browse;
    std::function<void(merge_page_message&&)> merge;
};
