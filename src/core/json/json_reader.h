// Reading JSON text into values: comments, a leading byte-order mark, trailing commas and leading
// zeros are accepted; every value records where it began; the first error is reported with its
// line, column and message.
#pragma once

#include "core/json/json_value.h"
#include "core/text/substring.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Why and where a document could not be read.
struct json_parse_error {
    const char* message = nullptr; // a static text
    std::int32_t line = 0;         // 0-based count of line breaks before the error
    std::int32_t column = 0;       // 0-based byte offset in its line
};

// The document, or a null document and the first error.
struct [[nodiscard]] json_parse_result {
    value document;
    std::optional<json_parse_error> error;

    bool ok() const { return !error; }
    explicit operator bool() const { return ok(); }
};

// Reads a whole document.
json_parse_result parse_json(substring text);
// The same, failing with json_too_many_values once the document holds more than max_values values
// (every string, number, literal, array and object counts), so that a reader bounds what a text of
// tiny values may cost before it is built.
json_parse_result parse_json(substring text, std::int64_t max_values);
// One array for the whole program, so that a reader may tell this failure by its address.
inline constexpr char json_too_many_values[] = "Too many values";

// A cursor over text held elsewhere; the text must outlive the reader.
class json_reader {
public:
    json_reader(substring text, substring line_comment, substring block_open, substring block_close);

    // Moves over white space (space, tab, CR, LF) and comments.
    void skip_space();
    // Steps over one line break at the cursor: CR, LF, CR LF or LF CR.
    void next_line();
    // Records the error unless one is recorded already, then moves the cursor to the end.
    void fail(const char* message);
    // Reads a string literal at the cursor. Errors are reported at the opening quote; an
    // unterminated literal fails without a message of its own.
    bool read_string(std::string& out);
    // Reads one value; the top-level value has depth 1.
    bool read_value(int depth, value& out);

    const char* cursor;
    const char* end;
    const char* line_start;
    std::int32_t line_count = 0;
    std::int32_t error_column = 0;
    const char* error_message = nullptr;
    // How many more values read_value may read; negative: no bound.
    std::int64_t values_left = -1;
    substring line_comment;
    substring block_open;
    substring block_close;

private:
    bool at(substring marker) const;
    bool read_array(int depth, value& out);
    bool read_object(int depth, value& out);
    bool read_escaped_string(const char* scanned_until, std::string& out);
};

// Reads the number token at start: integers as 64-bit integers, tokens with '.', 'e' or 'E' as
// doubles. Returns the bytes consumed, or 0 (with `out` null) for a floating token without a digit
// before its exponent.
std::size_t read_json_number(const char* start, const char* end, value& out);

bool is_hex_digit(char c);
