// Fresh layout records.
#include "text/storage/records/layout_params.h"

// Both states get the line height plus the pads: 16, 1 and 2 give 19; no font counts 0.
layout_record unknown_layout_record(const layout_params& params) {
    layout_record record;
    const double font_height = params.font ? params.font->line_height() : 0.0;
    record.start.line_height = font_height + params.pad_above + params.pad_below;
    record.end = record.start;
    return record;
}
