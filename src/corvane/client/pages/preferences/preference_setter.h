// The one way the preferences page writes a setting: the typed or picked text turned into a value
// the key accepts and stored as the user's own value, with the change announced at once.
#pragma once

#include "corvane/client/pages/preferences/preference_tables.h"

#include <string>

class settings;

// Empty text removes the user's value; otherwise a caption becomes its value, an array key's text
// is put in brackets, a string key's text is quoted, and the JSON is stored when it parses to an
// accepted kind and differs from the value in effect. Anything else is ignored.
void set_preference_text(const pref_type_data& pref, const std::string& text, settings& values);

// After every store or removal of "hardware_acceleration": the restart note (a modal box).
void show_restart_note(const pref_type_data& pref);
inline constexpr const char* restart_note_text =
    "Please restart the application for hardware acceleration to take effect.";
