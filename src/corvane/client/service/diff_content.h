// What the service reads of a delivered file diff: whether it has anything to show, its two
// sides as the hunk operations take them, and a diff built again from new bytes for a prediction.
#pragma once

#include "corvane/browse/subscriptions/repository_subscription.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "corvane/operations/commands/diff_selection.h"

#include <memory>

class symbol_index_settings;

// A lexed or an image diff is there to be shown; a diff with neither is not.
bool diff_has_content(const file_diff& diff);
// The lexed diff when its two sides are text that was read and lexed; null for an image, a
// binary or size-limited diff, or none.
const lexed_diff* text_diff_of(const file_diff& diff);
// The text diff's two sides; false when it is not a text diff.
bool diff_text_sides(const file_diff& diff, file_diff_texts& out);

// The diff of two byte texts with the base's syntax and display options, read, compared and
// shown exactly as a load of those bytes would be; symbols named when settings are given.
std::shared_ptr<lexed_diff> rebuild_lexed_diff(const lexed_diff& base, substring old_bytes,
                                               character_encoding old_encoding, substring new_bytes,
                                               character_encoding new_encoding,
                                               ostrel::newline_normalisation newline, bool ignore_whitespace,
                                               symbol_index_settings* symbols);
shared_file_diff text_file_diff(std::shared_ptr<lexed_diff> diff);
