// The one exception the syntax layer's readers throw: a message with an optional line and column,
// formatted once into a fixed buffer, and the source the position refers to.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

class ParseException : public std::exception {
public:
    // position: line in the low 16 bits, column in the high 16 bits, both from 0; -1 for none.
    ParseException(const std::string& message, int32_t position = -1, std::string source = {});
    ParseException(const char* message, int32_t position = -1, std::string source = {});
    ParseException(const ParseException& other) = default;
    ParseException& operator=(const ParseException& other) = default;

    const char* what() const noexcept override { return message_; }
    int16_t line() const { return line_; }
    int16_t column() const { return column_; }
    const std::string& source() const { return source_; }

private:
    void format(const char* message);

    char message_[256];
    int16_t line_ = -1;
    int16_t column_ = -1;
    std::string source_;
};
