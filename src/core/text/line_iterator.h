// Walking a text line by line, each line with its own line feed.
#pragma once

#include "core/text/substring.h"

// The current line runs from its start up to and including the next '\n', or to the end of the
// text when no '\n' follows. The walk is over when the current line is empty. Views only: the
// text must outlive the iterator.
class line_iterator {
public:
    explicit line_iterator(substring text) : end_(text.end) { take_line(text.begin); }

    substring line() const { return line_; }
    bool done() const { return line_.empty(); }
    void advance() { take_line(line_.end); }

private:
    void take_line(const char* start) {
        const char* stop = start;
        while (stop != end_ && *stop != '\n')
            ++stop;
        line_ = substring(start, stop == end_ ? stop : stop + 1);
    }

    substring line_;
    const char* end_;
};
