// The file diffs the page was delivered: taking a delivery in, and rebuilding a loaded diff's
// display lines after the page changed how it is shown.
#pragma once

#include "corvane/browse/model/browse_page_state_records.h"
#include "corvane/browse/subscriptions/repository_subscription.h"

struct lexed_diff;
class symbol_index_settings;

// Loaded when the delivery carries a diff, failed when it carries none. The record's whitespace
// flag is the one the diff's lines were built with, so a diff delivered again is not rebuilt.
loaded_file_diff make_loaded_file_diff(file_diff_delivery&& delivery);

// The lexed diff of a loaded text diff; null while it is waiting or failed, and for images.
lexed_diff* loaded_lexed_diff(const loaded_file_diff& diff);

// Builds the diff's display lines again from its present options, names their symbols when
// settings are given, and counts a revision for the views to re-read.
void rebuild_diff_lines(loaded_file_diff& diff, lexed_diff& lexed, symbol_index_settings* settings);
