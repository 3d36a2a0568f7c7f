// Character diffs: two code-point texts compared character by character, and the changed ranges
// the diff views highlight inside one pair of changed lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A view of 32-bit code points [begin, end); never owns them.
struct code_point_range {
    const char32_t* begin = nullptr;
    const char32_t* end = nullptr;

    size_t size() const { return size_t(end - begin); }
};

// One hunk of a character diff: starts and counts are character indexes and counts; the ranges
// point into the compared texts (an empty range at the start index when a count is 0).
struct char_diff_hunk {
    uint64_t old_start = 0;
    uint64_t old_count = 0;
    uint64_t new_start = 0;
    uint64_t new_count = 0;
    code_point_range old_text;
    code_point_range new_text;
};

// Every character is one line of the line diff, so hunks never hold an unchanged character and are
// never adjacent. A newline only ever matches a newline; invalid code points (surrogates, values
// above U+10FFFF) compare equal to one another.
std::vector<char_diff_hunk> diff_characters(code_point_range old_text, code_point_range new_text,
                                            bool ignore_whitespace);

// Which characters of a removed line and an added line to highlight. Hunks up to 6 unchanged old
// characters apart are joined; when most of the line changed, one hunk covers both whole lines.
// Layout 0 is the side-by-side and merge views' threshold, 1 the inline view's; any other value
// never falls back to the whole line.
std::vector<char_diff_hunk> intra_line_diff(code_point_range removed, code_point_range added,
                                            bool ignore_whitespace, int layout);
