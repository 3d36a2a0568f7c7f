// Reading commit and tag header lines.
#include "ostrel/objects/object_header_lines.h"

#include <algorithm>

namespace ostrel {

bool header_line_reader::next(header_line& line) {
    if (failed_ || position_ == end_)
        return false;
    if (*position_ == '\n') {
        rest_ = substring(position_ + 1, end_);
        position_ = end_;
        return false;
    }
    // The key runs to the next blank, wherever it is; a line that starts with one has an empty key.
    const char* blank = std::find(position_, end_, ' ');
    if (blank == end_) {
        failed_ = true;
        return false;
    }
    const char* value = blank + 1;
    const char* newline = std::find(value, end_, '\n');
    while (continuations_ && newline != end_ && newline + 1 < end_ && newline[1] == ' ')
        newline = std::find(newline + 1, end_, '\n');
    if (newline == end_) {
        failed_ = true;
        return false;
    }
    line.key = substring(position_, blank);
    line.value = substring(value, newline);
    position_ = newline + 1;
    return true;
}

} // namespace ostrel
