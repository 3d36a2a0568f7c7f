// The messages and change records of the tab's pages other than the browse page. Those pages live
// with the application shell and the merge tool; until they land they take any message and
// report nothing.
#pragma once

#include <cstdint>
#include <string>

struct welcome_page_message {
    int32_t kind = 0;
    std::string text;
};

struct preferences_page_message {
    // 0 asks to close the window.
    int32_t kind = 0;
};

struct merge_page_message {
    int32_t kind = 0;
    std::string text;
};

struct welcome_page_changes {
    bool changed = false;
};

struct preferences_page_changes {};

struct merge_page_changes {};
