// The editing settings a buffer keeps for the views and commands that edit it.
#pragma once

#include <cstdint>

enum class trim_on_save_mode : uint8_t { none = 0, all = 1, not_on_caret = 2 };

struct buffer_settings {
    bool auto_indent = true;
    bool smart_indent = true;
    bool indent_to_bracket = false;
    bool trim_automatic_white_space = true;
    bool translate_tabs_to_spaces = false;
    bool use_tab_stops = true;
    trim_on_save_mode trim_on_save = trim_on_save_mode::none;
    bool trim_only_modified_white_space = true;
    bool ensure_newline_at_eof_on_save = false;
    int32_t tab_size = 4;
};
