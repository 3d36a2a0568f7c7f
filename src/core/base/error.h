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

    // Where it is called, naming the function plainly ("read_file"). std::source_location gives the
    // whole signature; errors whose function name callers and logs know them by need the plain
    // name. As a default argument it records the caller.
    static constexpr source_location here(const char* function = __builtin_FUNCTION(),
                                          const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
        return {function, file, static_cast<int32_t>(line)};
    }
};

// The error of a work item the memory ran out under: that work ends, the program goes on.
inline constexpr const char* out_of_memory_text = "Out of memory";

// What went wrong, for callers that act on it; the message stays the text people read.
enum class error_kind : uint8_t {
    unspecified,
    not_found,   // the thing asked for is not there
    size_limit,  // refused before reading: larger than the limit the caller set
    malformed,   // read, but it does not parse or is not what it should be (corrupt)
    truncated,   // ends before what it declares (a cut file or stream)
    io,          // the system could not open, map or read it
    unsupported, // a valid form this program does not read
};

struct error {
    source_location location;
    std::string message;
    error_kind kind = error_kind::unspecified;

    error() = default;
    error(const char* function, const char* file, int32_t line, std::string text,
          error_kind what = error_kind::unspecified)
        : location{function, file, line}, message(std::move(text)), kind(what) {}
    // Made where the failure happens: the location is the caller's.
    error(std::string text, std::source_location where = std::source_location::current())
        : error(error_kind::unspecified, std::move(text), where) {}
    error(const char* text, std::source_location where = std::source_location::current())
        : error(error_kind::unspecified, std::string(text), where) {}
    error(error_kind what, std::string text, std::source_location where = std::source_location::current())
        : location{where.function_name(), where.file_name(), static_cast<int32_t>(where.line())},
          message(std::move(text)), kind(what) {}
    error(error_kind what, const char* text, std::source_location where = std::source_location::current())
        : error(what, std::string(text), where) {}

    error(error_kind what, std::string text, ::source_location where)
        : location(where), message(std::move(text)), kind(what) {}

    bool is(error_kind what) const { return kind == what; }
};

// The message, " at ", then the location.
void write_error(std::ostream& stream, const error& e);
// function ": " file-below-the-source-root ":" line. The file is cut after its first "/src/"
// (kept whole when it has none).
void write_source_location(std::ostream& stream, const source_location& location);
// write_error into a string.
std::string format_error(const error& e);
