// Building a preference row's widget.
#include "corvane/client/pages/preferences/preference_widgets.h"

#include "corvane/client/pages/preferences/preference_setter.h"
#include "platform/px_dialog.h"
#include "text/builders/fields/text_builder.h"
#include "text/builders/fields/text_entry_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/lists/radio_button_list_builder.h"
#include "ui/builders/menus/dropdown_list_button.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/resources/settings/settings.h"

#include <sstream>

namespace {

// This text is both the caption and the value of the browse entry. The list's action tells the
// entry apart by this string alone, so no real option may carry the same text.
constexpr const char* browse_option = "Browse...";

// The callback copies pref and the shared pointer, so the settings object stays alive until the
// dialog answers, even if the row that opened it has gone by then.
void browse_for_path(const pref_type_data& pref, const SP<settings>& values) {
    show_open_dialog(nullptr, {}, substring(), 0, [pref, values](px_paths_answer answer) {
        // A missing or empty answer leaves the preference as it was; of several paths only the
        // first is stored.
        if (answer && !answer->empty())
            // The picker answers native absolute paths here; the internal-to-native conversion
            // would read "/opt" as a drive letter.
            set_preference_text(pref, answer->front(), *values);
    });
}

} // namespace

// Compares captions, not raw values, so options must already hold captions. With equal captions
// the lower index wins.
uint64_t selected_preference_option(const pref_type_data& pref, const value& current,
                                    const std::vector<std::string>& options, const settings& values,
                                    const settings* preferences) {
    const std::string shown = preference_value_caption(pref, json_text(current));
    for (size_t i = 0; i < options.size(); ++i) {
        if (options[i] == shown)
            return i;
    }
    // The default is tried only after the whole list has failed for the current value: a default
    // at index 0 never beats a current value at index 2.
    const std::string fallback =
        preference_value_caption(pref, preference_default_text(pref, values, preferences));
    for (size_t i = 0; i < options.size(); ++i) {
        if (options[i] == fallback)
            return i;
    }
    // One past the last index, so 2 for two options. Callers must not use it as an index without a
    // check.
    return options.size();
}

std::string preference_field_text(const pref_type_data& pref, const value& current) {
    if (current.is_null())
        return {};
    std::ostringstream text;
    current.write_text(text);
    return preference_value_caption(pref, text.str());
}

std::unique_ptr<control_builder> render_radio_boxes(const pref_type_data& pref, const value& current,
                                                    const std::vector<std::string>& options,
                                                    const SP<settings>& values, const settings* preferences) {
    const uint64_t selected = selected_preference_option(pref, current, options, *values, preferences);
    // The list works with indices, so both callbacks keep their own copy of options; the caller's
    // vector may be a local that ends with the call. A choice is stored by its caption.
    return std::make_unique<radio_button_list_builder>(
        options.size(), selected, [options](uint64_t i) { return options[i]; },
        [pref, options, values](uint64_t i) { set_preference_text(pref, options[i], *values); });
}

std::unique_ptr<control_builder> render_text_input(const pref_type_data& pref, const value& current,
                                                   const std::vector<std::string>& options,
                                                   const SP<settings>& values, const settings* preferences,
                                                   text_control_environment* environment) {
    // The field holds only the current value and the default appears as the placeholder, so an
    // unset preference stays empty and showing the row stores nothing.
    auto field = std::make_unique<text_builder>(environment, preference_field_text(pref, current));
    field->set_placeholder(
        preference_value_caption(pref, preference_default_text(pref, *values, preferences)));
    field->multi_line = false;
    field->sync_text = true;
    field->settings_file = "Preferences Widget.velvane-settings";
    if (pref.name == prefs::git_binary.key)
        field->second_settings_file = "Preferences Widget - Git Binary.velvane-settings";
    // Each modification goes straight into the settings object; there is no separate step to apply
    // it.
    field->on_modified = [pref, values](const std::string& text) {
        set_preference_text(pref, text, *values);
    };

    auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
    row->theme_class = "preference_text_input_container";
    // The field is moved away here, so everything set on it must come before this line.
    row->add_expanding_centred(std::make_unique<wrap_with_text_entry_builder>(std::move(field)));
    const bool path = is_path_preference(pref.name);
    // With options the row gets a list, which for a path ends in the browse entry. A path without
    // options gets a plain button that opens the dialog directly, and anything else is the field
    // alone.
    if (!options.empty()) {
        dropdown_entries entries;
        for (const std::string& option : options)
            entries.emplace_back(option, option);
        if (path)
            entries.emplace_back(browse_option, browse_option);
        row->add_centred(std::make_unique<dropdown_list_button_builder>(
            "...", std::move(entries), [pref, values](const char* chosen) {
                // Converting to std::string compares the characters; comparing the two pointers
                // would not.
                if (std::string(chosen) == browse_option)
                    browse_for_path(pref, values);
                else
                    set_preference_text(pref, chosen, *values);
            }));
    } else if (path) {
        row->add(std::make_unique<button_builder>(
            "...", std::function<void()>([pref, values] { browse_for_path(pref, values); })));
    }
    return row;
}
