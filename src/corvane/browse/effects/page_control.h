// The controls of the repository page that its updates focus, select in or press. The page names
// a control by what it is; the render that makes the controls says which control of the tab each
// one is, so the page never spells the classes the render gives them.
#pragma once

#include <cstdint>

enum class page_control : int32_t {
    commit_table,
    commit_message_container,
    details_panel,
    location_bar_tree,
    table_of_contents,
    table_of_contents_filter,
    locations_filter,
    recent_commit_messages_button,
};
