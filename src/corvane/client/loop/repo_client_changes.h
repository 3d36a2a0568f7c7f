// What the updates since the last render changed, one record per page; each page's update and
// render see only their own member. Reset after every render.
#pragma once

#include "corvane/client/pages/page_messages.h"

#include <memory>

struct browse_page_changes;

struct repo_client_changes {
    repo_client_changes();
    ~repo_client_changes();
    repo_client_changes(repo_client_changes&&) noexcept;
    repo_client_changes& operator=(repo_client_changes&&) noexcept;

    welcome_page_changes welcome;
    preferences_page_changes preferences;
    std::unique_ptr<browse_page_changes> browse;
    merge_page_changes merge;

    // Back to the empty state.
    void reset();
};
