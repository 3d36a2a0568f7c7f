// What the updates since the last render changed, one record per page; each page's update and
// render see only their own member. Reset after every render.
#pragma once

#include "corvane/browse/records/browse_page_changes.h"
#include "corvane/client/messages/page_messages.h"

struct repo_client_changes {
    welcome_page_changes welcome;
    preferences_page_changes preferences;
    browse_page_changes browse;
    merge_page_changes merge;

    // Back to the empty state.
    void reset() { *this = repo_client_changes{}; }
};
