// Each preference's key, value type, default and settings file, written once: the readers take the
// key and the default from here, the preferences page shows them, and a test holds every default
// equal to the value the shipped settings file gives the key.
#pragma once

#include "core/json/json_value.h"

#include <cstdint>
#include <initializer_list>

namespace prefs {

inline constexpr const char* preferences_file = "Preferences.velvane-settings";
inline constexpr const char* diff_file = "Diff.velvane-settings";
inline constexpr const char* commit_message_file = "Commit Message.velvane-settings";

// A set of value kinds, bit k for value_kind k.
constexpr uint32_t kinds(std::initializer_list<value_kind> list) {
    uint32_t set = 0;
    for (value_kind k : list)
        set |= 1u << uint32_t(k);
    return set;
}

struct bool_preference {
    const char* key;
    bool default_value;
    const char* file = preferences_file;
};

struct int_preference {
    const char* key;
    int64_t default_value;
    const char* file = preferences_file;
};

struct string_preference {
    const char* key;
    const char* default_value;
    const char* file = preferences_file;
};

// A preference whose default only the settings layers give (a platform's file may replace it, a
// syntax's settings may too) or that the shipped files leave unset: no default is written in code.
struct layered_preference {
    const char* key;
    uint32_t value_kinds;
    const char* file = preferences_file;
};

// General
inline constexpr layered_preference theme{"theme", kinds({value_kind::string})};
inline constexpr layered_preference font_face{"font_face", kinds({value_kind::string})};
inline constexpr layered_preference font_size{"font_size", kinds({value_kind::integer})};
inline constexpr layered_preference tab_size{"tab_size", kinds({value_kind::integer})};
inline constexpr layered_preference translate_tabs_to_spaces{"translate_tabs_to_spaces",
                                                             kinds({value_kind::boolean})};

// Layout
inline constexpr layered_preference side_bar_layout{"side_bar_layout", kinds({value_kind::string})};
inline constexpr bool_preference render_commit_dialog_message_at_top{"render_commit_dialog_message_at_top",
                                                                     true};
inline constexpr bool_preference hide_menu{"hide_menu", false};
inline constexpr bool_preference themed_title_bar{"themed_title_bar", true};

// Diffs: the first four are kept with the other preferences, the rest with the diff's own settings.
inline constexpr string_preference diff_style{"diff_style", "auto"};
inline constexpr string_preference image_diff_style{"image_diff_style", "side-by-side"};
inline constexpr int_preference auto_diff_style_min_chars{"auto_diff_style_min_chars", 80};
inline constexpr bool_preference ignore_diff_white_space{"ignore_diff_white_space", false};
inline constexpr layered_preference word_wrap{"word_wrap", kinds({value_kind::boolean, value_kind::string}),
                                              diff_file};
inline constexpr string_preference draw_white_space{"draw_white_space", "selection", diff_file};

// Commits
inline constexpr string_preference signature_error_highlighting{"signature_error_highlighting",
                                                                "invalid_signature"};
inline constexpr bool_preference expand_merge_commits_by_default{"expand_merge_commits_by_default", false};
inline constexpr bool_preference display_author_date{"display_author_date", false};
inline constexpr string_preference time_format{"time_format", "system"};

// Commit messages
inline constexpr layered_preference spell_check{"spell_check", kinds({value_kind::boolean}),
                                                commit_message_file};
inline constexpr layered_preference dictionary{"dictionary", kinds({value_kind::string}),
                                               commit_message_file};
inline constexpr layered_preference rulers{"rulers", kinds({value_kind::string, value_kind::array}),
                                           commit_message_file};

// Editor: unset, the editor is found at run time.
inline constexpr layered_preference editor_path{"editor_path", kinds({value_kind::string})};
inline constexpr string_preference editor_argument_format{"editor_argument_format", "${file}:${line}:${col}"};
inline constexpr string_preference editor_wait_args{"editor_wait_args", "--wait"};

// Advanced
inline constexpr string_preference hardware_acceleration{"hardware_acceleration", "none"};
inline constexpr bool_preference trim_trailing_white_space_on_save{"trim_trailing_white_space_on_save",
                                                                   false};
inline constexpr bool_preference always_show_command_status{"always_show_command_status", false};
inline constexpr string_preference git_binary{"git_binary", "bundled"};
// Unset, git chooses its SSH client.
inline constexpr layered_preference ssh_path{"ssh_path", kinds({value_kind::string})};

} // namespace prefs
