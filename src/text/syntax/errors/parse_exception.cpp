// Formatting of ParseException's text.
#include "text/syntax/errors/parse_exception.h"

#include <cstdio>

namespace {

// Unpacks a packed position and builds the exception text once; both constructors split the
// position before calling format, which picks its wording from the resulting line and column, and
// text too long for the fixed buffer is cut.
void split_position(int32_t position, int16_t& line, int16_t& column) {
    if (position == -1) {
        line = -1;
        column = -1;
        return;
    }
    const auto bits = static_cast<uint32_t>(position);
    line = static_cast<int16_t>(bits & 0xFFFF);
    column = static_cast<int16_t>(bits >> 16);
}

} // namespace

ParseException::ParseException(const std::string& message, int32_t position, std::string source)
    : source_(std::move(source)) {
    split_position(position, line_, column_);
    format(message.c_str());
}

ParseException::ParseException(const char* message, int32_t position, std::string source)
    : source_(std::move(source)) {
    split_position(position, line_, column_);
    format(message ? message : "");
}

void ParseException::format(const char* message) {
    if (column_ != -1)
        std::snprintf(message_, sizeof message_, "%s at line %d column %d", message, line_ + 1, column_ + 1);
    else if (line_ != -1)
        std::snprintf(message_, sizeof message_, "%s at line %d", message, line_ + 1);
    else
        std::snprintf(message_, sizeof message_, "%s", message);
}
