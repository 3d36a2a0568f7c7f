// One failure while loading a resource file: what was being done, what went wrong, and where.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct load_error_location {
    std::string path;
    // Counted from 0; -1 when unknown.
    int line = -1;
    int column = -1;
};

struct load_error {
    std::string action;
    std::string message;
    std::vector<load_error_location> locations;

    void add_location(std::string path, int line, int column);
};

// "Error trying to " + action + ": " + message, then " in " and the place counted from 1 when there
// is one location, or one indented line per place otherwise; "Unknown error" when all is empty.
std::string format_load_error(const load_error& error);
// Writes the formatted text, so a load error goes into a log line as it is.
std::ostream& operator<<(std::ostream& out, const load_error& error);
