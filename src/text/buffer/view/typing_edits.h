// Typing and deleting at every caret of a view: insert, overwrite, the deletes (to tab stops in
// leading blanks), the regions a word delete takes, and the region edits of paste and input methods.
#pragma once

#include "core/text/unicode.h"
#include "text/buffer/regions/region_set.h"

#include <cstdint>

class TextBufferView;

void view_insert(TextBufferView& view, u32_range text);
void view_overwrite(TextBufferView& view, u32_range text);
void view_left_delete(TextBufferView& view, bool delete_to_tab_stop);
void view_right_delete(TextBufferView& view, bool delete_to_tab_stop);
region_set delete_word_regions(TextBufferView& view, bool forward, bool sub_words);
void erase_selection(TextBufferView& view);
// In its own unnamed undo group; shows the selection afterwards.
void erase_selection_in_edit(TextBufferView& view);
// The number of characters inserted.
int64_t insert_text_at_regions(TextBufferView& view, const region_set& regions, u32_range text);
void replace_region_text(TextBufferView& view, const text_region& region, u32_range text);
// Only spaces and tabs between the start of pos's line and pos.
bool only_whitespace_before(TextBufferView& view, int64_t pos);
