// What the preferences page shows: its seven sections with the settings file and keys of each,
// and per key one record of the accepted value kinds, title, help text, choices with their
// captions, the default shown when the user has not set the key and the file it is kept in.
#pragma once

#include "core/json/json_value.h"
#include "corvane/client/messages/preferences_page_section.h"
#include "corvane/operations/settings/preference_defaults.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class settings;

// One shown setting: its key and the value kinds it accepts (bit k: value_kind k).
struct pref_type_data {
    std::string name;
    uint32_t types = 0;

    bool accepts(value_kind kind) const { return (types >> uint32_t(kind)) & 1u; }
};

// A value of a key with its caption; a caption only (not offered as a choice) for the booleans
// shown as words without a list to pick from.
struct preference_value {
    const char* json;
    const char* caption;
    bool choice = true;
};

// A typed preference record as the page reads it: its key, the value kinds it accepts (bit k:
// value_kind k), the file it is kept in and its default (null for a default the layers give).
struct shown_preference {
    shown_preference(const prefs::bool_preference& typed);
    shown_preference(const prefs::int_preference& typed);
    shown_preference(const prefs::string_preference& typed);
    shown_preference(const prefs::layered_preference& typed);

    const char* key;
    uint32_t types;
    const char* file;
    value default_value;
};

struct preference_record {
    shown_preference preference;
    preferences_page_section section;
    const char* title = nullptr;           // null: made from the key
    const char* default_caption = nullptr; // shown for a key without a default value
    const char* help = nullptr;            // "\n" between lines; null: none
    std::vector<preference_value> values = {};
    bool path = false; // a program's path, with a "Browse..." button; its default shows as plain text
};

// Every preference the page shows, in display order within each section.
std::span<const preference_record> preference_records();

struct preference_section_items {
    const char* title;
    const char* file;
    std::vector<const char*> keys;
};

// The section's title, file and keys in display order; section in 0..6.
const preference_section_items& preference_section(int32_t section);
// The settings file a key is read and written in: its typed record's (the "Diffs" section shows
// some keys kept in "Preferences.velvane-settings"); the section's for a key the page does not show.
const char* preference_file_of(const std::string& key, int32_t section);
// The key's accepted kinds; nothing for a key the page does not show.
std::optional<pref_type_data> preference_type(const std::string& key);

// The fixed title, else one made from the key ("editor_path" is "Editor Path").
std::string preference_title(const std::string& key);
// The help text, "\n" between lines; empty without one.
std::string preference_help_text(const std::string& key);
// The key's choices as JSON texts, in order; empty when it has none.
std::vector<std::string> preference_choices(const std::string& key);
// Whether the key names a program by its path (its record says so).
bool is_path_preference(const std::string& key);

// The caption of (key, JSON text); else the text without its brackets (array kinds) or its quotes
// (string kinds); else the text.
std::string preference_value_caption(const pref_type_data& pref, const std::string& json_text);
// The JSON text of the first value of the key whose caption is exactly the text; nothing otherwise.
std::optional<std::string> preference_value_of_caption(const std::string& key, const std::string& caption);
// The default's JSON text (a path's as plain text) or its caption; else the JSON text of what the
// settings object inherits; else of what the layered preferences inherit; else empty.
std::string preference_default_text(const pref_type_data& pref, const settings& values,
                                    const settings* preferences);

// A value as compact JSON ("null" for null).
std::string json_text(const value& v);
