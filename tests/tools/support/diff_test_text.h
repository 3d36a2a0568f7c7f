// Helpers of the diff tests: running the engine into a string, asking git for the same diff, and
// seeded text generators.
#pragma once

#include "support/text_lines.h"

#include "core/diff/line_diff.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace diff_test {

// The engine's unified hunks as one text; *status receives compute_line_diff's result.
std::string unified(const std::string& old_text, const std::string& new_text, uint32_t flags, int context,
                    int inter_hunk_context, int* status = nullptr);

// git diff --no-index --no-indent-heuristic between the two texts with the extra options, from
// its first "@@" on, with the function names git adds after hunk headers removed (the engine's
// callers never ask for them).
std::string git_unified(const std::string& old_text, const std::string& new_text,
                        const std::vector<std::string>& options);

// Applies a unified patch (hunks only) to old_text with git apply and returns the result.
std::string git_apply(const std::string& old_text, const std::string& hunks);

std::string join_lines(const std::vector<std::string>& lines, bool final_newline = true);
using test_support::split_lines;

// Random edits (deletions, insertions, replacements, copies of nearby lines) of a list of lines.
std::vector<std::string> edit_lines(std::vector<std::string> lines, std::mt19937& random, int edits,
                                    const std::string& tag);

// C-like source text: functions with bodies, comments and blank lines.
std::vector<std::string> source_like_lines(std::mt19937& random, int functions);

} // namespace diff_test
