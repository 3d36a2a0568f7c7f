// Compiled gitignore-style path patterns: the rules of ignore and attribute files, the
// "gitdir:" conditions of config includes, and the path filters of searches.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel {

enum class pattern_kind : uint32_t {
    glob = 0,   // handed to match_glob
    exact = 1,  // byte-equal comparison
    suffix = 2, // '*' then a literal: the file name must end with the literal (never anchored)
};

// The path side of a test. The byte after the path's last character must be NUL.
struct match_path {
    const char* path = nullptr;
    const char* name = nullptr; // just after the last '/', or path itself
    uint64_t length = 0;
};

// Where testing a path against a list of patterns in order stands: the last pattern that matched
// decides.
enum class pattern_match : uint8_t {
    none,    // no pattern has matched the path yet
    matched, // the last pattern that matched sets the path's state (ignored, attributes apply)
    negated, // the last pattern that matched was a "!" pattern, which takes back earlier matches
};

struct path_pattern {
    bool negated = false;        // a match takes back earlier matches instead of matching
    bool directory_only = false; // only paths tested as directories can match
    bool anchored = false;       // the whole path is tested, not just the file name
    pattern_kind kind = pattern_kind::glob;
    std::string text;

    // Compiles one rule line (its line end may still be attached). `base` is the directory of
    // the rule file relative to the rules' root, without a trailing '/'. Nothing for comments,
    // blank lines and lines that compile to an empty text. With ignore_case the text is
    // lower-cased (ASCII), and callers must then test lower-cased paths.
    static std::optional<path_pattern> parse(substring text, substring base, bool ignore_case,
                                             bool keep_leading_slash);

    // On a match stores `matched` into state (`negated` for a negated pattern); otherwise leaves
    // it. Testing a list in order from `none` lets the last matching pattern decide.
    void matches(const match_path& path, bool is_directory, pattern_match& state) const;
};

// The substring must be NUL-terminated: the name is searched for as in a C string.
match_path split_file_name(substring path);

} // namespace ostrel
