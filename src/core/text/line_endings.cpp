// The line-ending table and the conversions of line endings.
#include "core/text/line_endings.h"

#include <algorithm>

// Constant-initialised, so usable from other files' static initialisers.
constinit const substring line_ending_names[line_ending_kind_count] = {
    {"Windows", 7}, {"LFCR", 4}, {"Unix", 4}, {"CR", 2}};
// Entries share their index with line_ending_names and line_ending_code_points, so one kind
// selects the matching entry in each table.
constinit const substring line_ending_bytes[line_ending_kind_count] = {
    {"\r\n", 2}, {"\n\r", 2}, {"\n", 1}, {"\r", 1}};
constinit const std::u32string_view line_ending_code_points[line_ending_kind_count] = {U"\r\n", U"\n\r",
                                                                                       U"\n", U"\r"};

// compare_nocase gives 0 only for equal lengths and equal folded bytes, so a prefix such as "win"
// does not match; "lfcr" gives kind 1.
bool parse_line_ending_name(substring name, int32_t& kind) {
    for (int32_t k = 0; k < line_ending_kind_count; ++k) {
        if (name.compare_nocase(line_ending_names[k]) == 0) {
            kind = k;
            return true;
        }
    }
    return false;
}

// Reader and writer share the buffer. Each element read writes at most one, so out never passes in
// and no unread element is overwritten. For "a\r\nb" the scan starts at index 1, the CR is written
// as LF there, the LF is skipped and b moves to index 2, so the new end is first + 3.
char32_t* normalise_line_endings(char32_t* first, char32_t* last, int32_t& state) {
    char32_t* in = first;
    if (state == line_ending_state_none && first != last) {
        // Text without a carriage return stays where it is.
        char32_t* cr = std::find(first, last, U'\r');
        // A prefix ending in a line feed resumes at it, so that an LF CR pair becomes one LF.
        if (cr != first && cr[-1] == U'\n') {
            // This also covers a chunk without a carriage return that ends in a line feed: the
            // state then tells the next call to drop a carriage return at its start.
            state = line_ending_state_after_lf;
            in = cr - 1;
        } else {
            in = cr;
        }
        if (in == last) {
            return last;
        }
    }
    char32_t* out = in;
    for (; in < last; ++in) {
        const char32_t c = *in;
        switch (state) {
        case line_ending_state_after_cr:
            if (c == U'\n') {
                // The pair is complete, so the state is cleared; a further line ending after it
                // counts as a new line.
                state = line_ending_state_none;
                continue;
            }
            break;
        case line_ending_state_after_lf:
            if (c == U'\r') {
                state = line_ending_state_none;
                continue;
            }
            break;
        default:
            break;
        }
        if (c == U'\r') {
            *out++ = U'\n';
            state = line_ending_state_after_cr;
        } else if (c == U'\n') {
            *out++ = U'\n';
            state = line_ending_state_after_lf;
        } else {
            *out++ = c;
            state = line_ending_state_none;
        }
    }
    return out;
}

void normalise_line_endings_in_string(std::u32string& text) {
    int32_t state = line_ending_state_none;
    char32_t* end = normalise_line_endings(text.data(), text.data() + text.size(), state);
    // The result is never longer than the input, so this only shrinks. The final state can be
    // dropped because a trailing CR has already been written as a line feed.
    text.resize(static_cast<size_t>(end - text.data()));
}

void lf_to_crlf(std::u32string& text) {
    const auto feeds = static_cast<size_t>(std::count(text.begin(), text.end(), U'\n'));
    if (feeds == 0) {
        return;
    }
    std::u32string result;
    // One extra element per line feed is the exact final size: "a\nb\n" has 4 elements and 2
    // feeds, so 6 are reserved.
    result.reserve(text.size() + feeds);
    for (const char32_t c : text) {
        if (c == U'\n') {
            result.push_back(U'\r');
        }
        result.push_back(c);
    }
    text = std::move(result);
}
