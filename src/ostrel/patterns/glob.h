// Shell-style wildcard matching of paths and path components, with a "**" extension for
// whole directories.
#pragma once

#include <cstdint>

namespace ostrel {

// Flag bits of match_glob.
enum : uint32_t {
    glob_no_escape = 1,      // a backslash is an ordinary character
    glob_path_name = 2,      // '*', '?' and bracket expressions never match '/'
    glob_leading_period = 4, // a leading '.' (or one after '/' with glob_path_name) needs a literal '.'
    glob_leading_dir = 8,    // the pattern may end where the text continues with '/'
    glob_case_fold = 16,     // ASCII letters compare without regard to case
};

// Results of match_glob.
enum : int32_t {
    glob_match = 0,
    glob_no_match = 1,
    glob_too_deep = 3, // the depth budget ran out
};

// Matches the NUL-terminated text against the NUL-terminated pattern. `depth` bounds the
// recursion that '*' and "**/" need: a call entered with 0 returns glob_too_deep, and every
// nested call gets one less. The path patterns call it with 64. Time stays polynomial in the
// lengths however many stars the pattern holds.
int32_t match_glob(const char* pattern, const char* text, uint32_t flags, int64_t depth);
// The same, remembering failed states after `memo_after` nested calls instead of the usual
// number (the results are the same; tests use 0 to check that).
int32_t match_glob(const char* pattern, const char* text, uint32_t flags, int64_t depth, uint64_t memo_after);

} // namespace ostrel
