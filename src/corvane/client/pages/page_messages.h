// The messages and change records of the tab's pages other than the browse page. Those pages live
// with the application shell and the merge tool; until they land they take any message and
// report nothing.
#pragma once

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
inline constexpr int32_t merge_finished_message = 1;

struct merge_page_message {
    // merge_wait_message: on_finished is to hear how the merge ends. merge_finished_message: the
    // merge ended, successfully when text is "success".
    int32_t kind = 0;
    std::string text;
    // A std::function: one notice, once, given by whoever waits for the merge.
    std::function<void(bool)> on_finished;
};

struct welcome_page_changes {
    bool changed = false;
};

struct preferences_page_changes {};

struct merge_page_changes {};
