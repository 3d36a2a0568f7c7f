// Copying a view's selection to a clipboard: the text of its regions (whole lines for empty
// carets) with the private record a paste reads back.
#pragma once

#include "platform/px_clipboard.h"
#include "text/buffer/regions/region_set.h"

#include <cstdint>

class TextBufferView;

// Every empty region replaced by its whole line, line feed included; regions that then overlap or
// touch become one. Non-empty regions stay.
region_set full_line_regions(TextBufferView& view, const region_set& selection);

// The number of characters put on the clipboard; 0 when there was nothing to copy or the clipboard
// refused the copy. Only the system clipboard's copy tells the status line.
int64_t copy_selection_to_clipboard(TextBufferView* view, px_clipboard_t which);
