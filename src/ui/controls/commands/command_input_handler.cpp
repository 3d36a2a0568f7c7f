// The defaults of a palette step.
#include "ui/controls/commands/command_input_handler.h"

#include <string_view>
#include <utility>

namespace {

// Default behaviour of a palette step: an entry is stored under the step's name, every entry is
// valid, and no further step follows. The in-context forms forward to the plain virtual ones, so a
// step overrides whichever it needs. The constant holds the three UTF-8 bytes of "…", which
// display_text strips.
constexpr std::string_view ellipsis = "\xE2\x80\xA6";

} // namespace

std::string without_trailing_ellipsis(const std::string& text) {
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than three bytes.
    if (text.size() >= ellipsis.size() &&
        text.compare(text.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
        return text.substr(0, text.size() - ellipsis.size());
    return text;
}

void command_input_handler::store(value& args, value entry) {
    // Arguments that are not an object are replaced by an empty one, dropping their earlier value.
    if (!args.is_object())
        args = value::make_object();
    args.members()[name()] = std::move(entry);
}

next_step command_input_handler::next_input(const value&) {
    return next_step::done();
}

next_step command_input_handler::next_input_in_context(const value& args, const context_variable_map&) {
    return next_input(args);
}

input_preview command_input_handler::preview(const value&) {
    return {};
}

input_preview command_input_handler::preview_in_context(const value&, const context_variable_map&,
                                                        const value& entry) {
    return preview(entry);
}

bool command_input_handler::is_valid(const value&) {
    return true;
}

std::string command_input_handler::display_text(const value&, const std::string& text) {
    return without_trailing_ellipsis(text);
}

value command_input_handler::item_value(int32_t, const std::string& text) {
    return value(text);
}

value command_input_handler::typed_value(const std::string&, bool) {
    return value();
}

value command_input_handler::initial_value(const value&, const context_variable_map&) {
    return value();
}
