// The preference commands.
#include "corvane/commands/preferences/preference_commands.h"

#include "core/text/inline_buffer.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/operations/settings/preference_defaults.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"

namespace {

constexpr std::string_view settings_suffix = ".velvane-settings";

// The settings file the arguments name: "file", by default the preferences. Empty when "file"
// is no plain settings file name.
std::string settings_file_of(const value& args) {
    // A missing "file" argument and a rejected one part ways here: the first means the
    // preferences, the second gives an empty name, which load_file turns into null, so a bad name
    // changes nothing instead of falling back to the preferences.
    const std::string* file = find_plain_string(args, "file");
    if (!file)
        return "Preferences.velvane-settings";
    return is_settings_file_name(*file) ? *file : std::string();
}

// Null stands for no files object, an empty name and a failed load alike, so callers test just the
// result.
SP<settings> load_file(const std::shared_ptr<settings_files>& files, const std::string& name) {
    if (!files || name.empty())
        return nullptr;
    return files->load(substring(name));
}

// Sets the key to a copy of the value and saves; with `unless_equal`, not when the file holds that
// value already.
void store(const std::shared_ptr<settings_files>& files, const std::string& file, const std::string& key,
           const value& wanted, bool unless_equal) {
    SP<settings> values = load_file(files, file);
    if (!values)
        return;
    const value* current = values->get(substring(key));
    // A key the file does not hold gives a null current and counts as different, so it is written
    // even with unless_equal.
    if (unless_equal && current && current->equals(wanted))
        return;
    // The save is given the file name and not the settings, so it relies on load having handed out
    // the same object that save writes.
    values->set(substring(key), wanted);
    files->save(substring(file));
}

// The reading counterpart of store: settings that cannot be loaded and a missing key both answer
// false, whatever value is wanted.
bool holds(const std::shared_ptr<settings_files>& files, const std::string& file, const std::string& key,
           const value& wanted) {
    SP<settings> values = load_file(files, file);
    const value* current = values ? values->get(substring(key)) : nullptr;
    return current && current->equals(wanted);
}

} // namespace

// The loader is a plain pointer that this class does not delete, so it has to outlive this object.
SP<settings> loader_settings_files::load(substring file_name) {
    return loader_ ? loader_->load(file_name) : nullptr;
}

bool loader_settings_files::save(substring file_name) {
    return loader_ && loader_->save(file_name);
}

bool is_settings_file_name(const std::string& name) {
    // The suffix has 17 characters and a name of just that length is refused, so at least one
    // character must stand before it: "a.velvane-settings" passes with 18.
    if (name.size() <= settings_suffix.size() || !name.ends_with(settings_suffix))
        return false;
    // The count of 4 is needed because the set contains a NUL: without it the view would end there
    // and ':' would be accepted.
    return name.find_first_of(std::string_view("/\\\0:", 4)) == std::string::npos;
}

std::span<const page_command_row> whitespace_command_rows() {
    // Static storage keeps the rows alive after the return, since the span merely points at them.
    static constexpr page_command_row rows[] = {
        {.name = "toggle_ignore_diff_whitespace",
         .make = [](const page_command_call& call) -> std::optional<browse_page_message> {
             return browse_messages::set_ignore_whitespace{!call.page.file_view().ignore_diff_white_space};
         },
         .caption = [](const page_command_call& call) -> std::string {
             // The caption names what running the command would do, the opposite of the present
             // state, matching the negation in make.
             return call.page.file_view().ignore_diff_white_space ? "Show Whitespace Changes"
                                                                  : "Hide Whitespace Changes";
         }},
    };
    return rows;
}

void set_preference_command::run(const value& args) {
    const std::string* setting = find_plain_string(args, "setting");
    const value* wanted = find_member(args, "value");
    if (!setting || !wanted)
        return;
    // Passing true skips the save when the file holds the value already, the same test by which
    // is_checked shows the mark.
    store(files_, settings_file_of(args), *setting, *wanted, true);
}

bool set_preference_command::is_checked(const value& args) const {
    const std::string* setting = find_plain_string(args, "setting");
    const value* wanted = find_member(args, "value");
    return setting && wanted && holds(files_, settings_file_of(args), *setting, *wanted);
}

void toggle_preference_command::run(const value& args) {
    const std::string* setting = find_plain_string(args, "setting");
    const std::string file = settings_file_of(args);
    SP<settings> values = setting ? load_file(files_, file) : nullptr;
    if (!values)
        return;
    const value* current = values->get(substring(*setting));
    // A missing or non-boolean setting counts as off, so the first toggle of such a key writes
    // true.
    const bool on = current && current->is_boolean() && current->boolean_value();
    values->set(substring(*setting), value(!on));
    files_->save(substring(file));
}

// The caption is the argument's JSON text, or that of a default value when "word_wrap" is missing.
// The returned pointer leads into the caller's buffer, so it holds just as long as the buffer is
// unchanged.
const char* set_word_wrap_command::caption(const value& args, inline_buffer* buffer) const {
    const value* wrap = find_member(args, "word_wrap");
    (wrap ? *wrap : value()).write_json(*buffer);
    return buffer->c_str();
}

void set_word_wrap_command::run(const value& args) {
    // File and key are fixed by prefs::word_wrap, so a "file" argument has no effect, and false
    // makes it save even when the value is the same.
    if (const value* wrap = find_member(args, "word_wrap"))
        store(files_, prefs::word_wrap.file, prefs::word_wrap.key, *wrap, false);
}

bool set_word_wrap_command::is_checked(const value& args) const {
    const value* wrap = find_member(args, "word_wrap");
    return wrap && holds(files_, prefs::word_wrap.file, prefs::word_wrap.key, *wrap);
}
