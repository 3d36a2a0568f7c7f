// The sections of the preferences page, in the order its list shows them.
#pragma once

#include <cstdint>

enum class preferences_page_section : int32_t {
    general = 0,
    layout = 1,
    diffs = 2,
    commits = 3,
    commit_messages = 4,
    editor = 5,
    advanced = 6,
};
inline constexpr int32_t preferences_section_count = 7;
