// The header lines of commit and tag objects: "key value" lines up to an empty line.
#pragma once

#include "core/text/substring.h"

namespace ostrel {

struct header_line {
    substring key;
    substring value; // without its final line feed
};

class header_line_reader {
public:
    // With continuations, a line that starts with a blank continues the value before it (commit
    // headers such as gpgsig); without, every value ends at its first line feed (tags).
    header_line_reader(substring content, bool continuations)
        : position_(content.begin), end_(content.end), rest_(content.end, content.end),
          continuations_(continuations) {}

    // False at the empty line that ends the header, at the end of the content, or on a line
    // without a blank or without a line feed (then failed() is true).
    bool next(header_line& line);
    bool failed() const { return failed_; }
    // What follows the empty line: the message. Empty when the header ran to the end.
    substring rest() const { return rest_; }

private:
    const char* position_;
    const char* end_;
    substring rest_;
    bool continuations_;
    bool failed_ = false;
};

} // namespace ostrel
