// Changing how a lexed diff is shown after it was built: its lines built again from its present
// options, and a hunk's context widened.
#pragma once

#include "corvane/lexed/display/lexed_diff.h"

#include <cstdint>

class symbol_index_settings;

// Builds the diff's display lines again from its present options (ignore_whitespace,
// entire_file, the hunks' context), names their symbols when settings are given, and counts a
// revision for the views to re-read.
void rebuild_diff_lines(lexed_diff& diff, symbol_index_settings* settings);

// Shows up to `lines` more unchanged lines above or below the hunk of that index among the hunks
// in force: at least what the hunk shows and at least three, never beyond its neighbour or the
// file's end; then builds the lines again. False (nothing rebuilt) when there is no such hunk.
bool widen_hunk_context(lexed_diff& diff, int32_t hunk_index, bool above, int32_t lines,
                        symbol_index_settings* settings);
