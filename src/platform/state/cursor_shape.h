// Inside the platform layer: the cursor shapes the kinds map onto, how overlapping cursor rectangles
// combine their kinds, and the cursor-theme name of each shape.
#pragma once

#include <cstdint>

enum class cursor_shape { arrow, text, hand, resize_sideways, resize_up_down, move };

cursor_shape cursor_shape_for_kind(int32_t kind);
// Folds kind d into c: the larger while either is below the edge bits, else both edges together.
int32_t combine_cursor_kinds(int32_t c, int32_t d);
// The cursor theme's name of the shape ("default", "text", "pointer", "ew-resize", "ns-resize",
// "move").
const char* cursor_shape_name(cursor_shape shape);
