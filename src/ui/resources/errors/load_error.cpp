/*
 * Collects the places a load failure passed through and turns the whole error into text. The
 * stream operator goes through format_load_error, so logged and formatted text are the same.
 */
#include "ui/resources/errors/load_error.h"

#include <ostream>

namespace {

void append_position(std::string& text, const load_error_location& location) {
    if (location.line != -1)
        text += ":" + std::to_string(location.line + 1);
    if (location.column != -1)
        text += ":" + std::to_string(location.column + 1);
}

} // namespace

void load_error::add_location(std::string path, int line, int column) {
    locations.push_back({std::move(path), line, column});
}

std::string format_load_error(const load_error& error) {
    std::string text;
    if (!error.action.empty()) {
        text += "Error trying to " + error.action;
        if (!error.message.empty())
            text += ": ";
    }
    text += error.message;
    // Paths are already in the system's own form here, so the native form is the path itself.
    if (error.locations.size() == 1) {
        text += " in " + error.locations[0].path;
        append_position(text, error.locations[0]);
    } else {
        // An error without locations also comes here and the loop adds nothing.
        for (const load_error_location& location : error.locations) {
            // The break goes before a place, not after it, so the text neither starts nor ends
            // with an empty line.
            if (!text.empty())
                text += '\n';
            text += "  " + location.path;
            append_position(text, location);
        }
    }
    return text.empty() ? "Unknown error" : text;
}

std::ostream& operator<<(std::ostream& out, const load_error& error) {
    return out << format_load_error(error);
}
