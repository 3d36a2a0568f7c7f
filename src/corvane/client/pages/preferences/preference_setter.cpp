// Storing a setting from the text of a preferences widget.
#include "corvane/client/pages/preferences/preference_setter.h"

#include "core/json/json_reader.h"
#include "platform/px_dialog.h"
#include "ui/resources/settings/settings.h"

namespace {

// Puts a backslash before each backslash and quote so that they stay part of the JSON string: a\b
// becomes "a\\b".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

void show_restart_note(const pref_type_data& pref) {
    if (pref.name == prefs::hardware_acceleration.key)
        px_show_message(nullptr, restart_note_text);
}

void set_preference_text(const pref_type_data& pref, const std::string& text, settings& values) {
    // Announced even if the user had no value of their own, since the removal isn't compared with
    // what was there.
    if (text.empty()) {
        values.erase(pref.name);
        values.notify_changed();
        show_restart_note(pref);
        return;
    }
    std::string json;
    // Captions come first because they aren't JSON: "Enabled" has to become its stored value
    // before the kinds are considered. For an array key, 50, 72 becomes [50, 72].
    if (std::optional<std::string> from_caption = preference_value_of_caption(pref.name, text))
        json = *from_caption;
    else if (pref.accepts(value_kind::array))
        json = "[" + text + "]";
    else if (pref.accepts(value_kind::string))
        json = quoted(text);
    else
        json = text;
    json_parse_result parsed = parse_json(substring(json));
    // Text that parses can still be of the wrong kind: true is valid JSON, but a key that accepts
    // integers alone refuses it.
    if (!parsed || !pref.accepts(parsed.document.kind()))
        return;
    const value* current = values.get(pref.name);
    // Picking the current value again stores nothing, and so brings up neither a notification nor
    // the restart note.
    if (current && current->equals(parsed.document))
        return;
    values.set(pref.name, std::move(parsed.document));
    values.notify_changed();
    show_restart_note(pref);
}
