// The printed form of errors and source locations.
#include "core/base/error.h"

#include <cstring>
#include <ostream>
#include <sstream>

// Prints errors for people: the message, then where it happened, with the path shortened;
// format_error runs the same stream code into a string.
void write_source_location(std::ostream& stream, const source_location& location) {
    const char* file = location.file ? location.file : "";
    // An absolute /work/src/core/a.cpp prints as core/a.cpp.
    if (const char* below = std::strstr(file, "/src/"))
        file = below + 5;
    stream << (location.function ? location.function : "") << ": " << file << ':' << location.line;
}

void write_error(std::ostream& stream, const error& e) {
    stream << e.message << " at ";
    write_source_location(stream, e.location);
}

std::string format_error(const error& e) {
    std::ostringstream out;
    write_error(out, e);
    return out.str();
}
