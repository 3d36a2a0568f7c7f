// The post functions a tab hands its page: one per page kind, each holding the tab's alive token,
// so a function that outlives the tab drops its message.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/client/messages/page_messages.h"

#include <functional>

// std::functions: each is the one way into a page, whose lambda holds the tab's alive token.
struct page_posts {
    std::function<void(welcome_page_message&&)> welcome;
    std::function<void(preferences_page_message&&)> preferences;
    browse_page_post browse;
    std::function<void(merge_page_message&&)> merge;
};
