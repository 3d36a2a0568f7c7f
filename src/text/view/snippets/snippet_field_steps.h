// Stepping through the fields of an inserted snippet, and leaving them.
#pragma once

class TextBufferView;

bool view_has_next_field(TextBufferView& view);
bool view_has_prev_field(TextBufferView& view);
// Fields whose regions equal the selection are passed over; reaching the last field ends
// snippet mode.
void next_field(TextBufferView& view);
void prev_field(TextBufferView& view);
void clear_fields(TextBufferView& view);
