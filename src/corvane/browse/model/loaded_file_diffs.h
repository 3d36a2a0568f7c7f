// The file diffs the page was delivered: taking a delivery in.
#pragma once

#include "corvane/browse/model/browse_page_state_records.h"
#include "corvane/browse/subscriptions/repository_subscription.h"

class diff_display_editor;

// Loaded when the delivery carries a diff, failed when it carries none. The record's whitespace
// flag is the one the diff's lines were built with (as `editor` tells; false without it), so a
// diff delivered again is not rebuilt.
loaded_file_diff make_loaded_file_diff(file_diff_delivery&& delivery, const diff_display_editor* editor);
