// Error values: where a failure happened (function, file, line) and what it was.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <source_location>
#include <string>

// Texts are static (string literals or compiler-provided names). A log line without a location
// uses empty texts and line -1.
struct source_location {
    const char* function = "";
    const char* file = "";
    int32_t line = -1;
};

struct error {
    source_location location;
    std::string message;

    error() = default;
    error(const char* function, const char* file, int32_t line, std::string text)
        : location{function, file, line}, message(std::move(text)) {}
    // Made where the failure happens: the location is the caller's.
    error(std::string text, std::source_location where = std::source_location::current())
        : location{where.function_name(), where.file_name(), static_cast<int32_t>(where.line())},
          message(std::move(text)) {}
    error(const char* text, std::source_location where = std::source_location::current())
        : error(std::string(text), where) {}
};

// The message, " at ", then the location.
void write_error(std::ostream& stream, const error& e);
// function ": " file-below-the-source-root ":" line. The file is cut after its first "/src/"
// (kept whole when it has none).
void write_source_location(std::ostream& stream, const source_location& location);
// write_error into a string.
std::string format_error(const error& e);
