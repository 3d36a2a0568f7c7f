// Wildcard patterns over file names and paths, and include/exclude filters built from them.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <string>
#include <vector>

class inline_buffer;

enum file_pattern_kind : int32_t {
    // Longer than one byte, a leading '*' and no other wildcard: a case-insensitive name suffix.
    file_pattern_suffix = 0,
    // Any other text without '/'.
    file_pattern_name = 1,
    // The text contains '/'.
    file_pattern_path = 2,
};

struct file_pattern {
    std::string text;
    file_pattern_kind kind = file_pattern_name;

    bool matches(substring name) const;
    bool operator==(const file_pattern& other) const { return kind == other.kind && text == other.text; }
    bool operator!=(const file_pattern& other) const { return !(*this == other); }
};

struct file_pattern_filter {
    std::vector<file_pattern> include;
    std::vector<file_pattern> exclude;

    bool operator==(const file_pattern_filter& other) const {
        return include == other.include && exclude == other.exclude;
    }
    bool operator!=(const file_pattern_filter& other) const { return !(*this == other); }
};

file_pattern make_file_pattern(substring text);

// '*' matches any bytes ('/' included), '?' one UTF-8 character; ASCII letters match without case.
// An empty pattern matches everything. With leading_directory the pattern may also end where the
// subject continues with '/'.
bool wildcard_match(substring pattern, substring subject, bool leading_directory);
bool match_file_pattern(substring text, file_pattern_kind kind, substring name);
bool file_pattern_list_matches(const std::vector<file_pattern>& list, substring name);
// Passes when the include list is empty or matches, and no exclude pattern matches.
bool file_pattern_filter_matches(const file_pattern_filter& filter, substring name);

// Tests a (directory, name) pair. A path pattern that begins with neither '*' nor '/' matches at
// any depth; a path pattern ending in '/' names a directory and everything below it. The two
// buffers are scratch space for the effective pattern and subject.
bool file_pattern_matches_path(const file_pattern& pattern, substring name, substring directory,
                               bool is_directory, inline_buffer& pattern_scratch,
                               inline_buffer& subject_scratch);
bool file_pattern_list_matches_path(const std::vector<file_pattern>& list, substring name,
                                    substring directory);
bool file_pattern_list_matches_dir(const std::vector<file_pattern>& list, substring name,
                                   substring directory);
bool file_pattern_filter_matches_path(const file_pattern_filter& filter, substring name, substring directory);
bool file_pattern_filter_matches_dir(const file_pattern_filter& filter, substring name, substring directory);

// The text before the first '*' or '?' (all of it when there is none).
substring file_pattern_literal_prefix(const file_pattern& pattern);
// Rewrites each pattern that begins with "//" as base_directory followed by the pattern without
// its first '/'.
void file_pattern_list_anchor(std::vector<std::string>& patterns, substring base_directory);
