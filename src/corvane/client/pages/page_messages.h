// The messages and change records of the tab's pages other than the browse page.
#pragma once

#include "corvane/browse/page/browse_page_state_records.h"
#include "corvane/client/pages/clone_page_message.h"

#include <cstdint>
#include <functional>
#include <string>

struct welcome_page_message {
    int32_t kind = 0;
    std::string text;
    // The clone form's own message, for the kind that carries one.
    clone_page_message clone;
};

struct preferences_page_message {
    // 0 asks to close the window; 1 shows `section`.
    int32_t kind = 0;
    int32_t section = 0;
};

// Kinds of merge page messages.
inline constexpr int32_t merge_wait_message = 0;
inline constexpr int32_t merge_status_message = 1;
inline constexpr int32_t merge_finished_message = 2;

struct merge_page_message {
    int32_t kind = 0;
    // merge_wait_message: told once how the merge ended. A std::function: one notice, given by
    // whoever waits for the merge.
    std::function<void(bool)> on_finished;
    // merge_status_message: what the tool reports after a change.
    merge_status status;
    // merge_finished_message: the merge was saved (true) or cancelled (false).
    bool ok = false;
};

struct welcome_page_changes {
    bool changed = false;
};

struct preferences_page_changes {};

struct merge_page_changes {};
