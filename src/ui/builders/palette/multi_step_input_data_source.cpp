// List entries and their details for multi-step inputs.
#include "ui/builders/palette/multi_step_input_data_source.h"

// Builds list entries whose text and match key sit in the caller's arena, and decides whether one
// row's optional additions, or those of a whole list, hold anything to show.
filter_item make_filter_item(substring text, memory_arena& arena, substring theme_class, bool fold_case) {
    filter_item item;
    make_filter_entry(item.entry, text, arena, fold_case);
    item.theme_class = theme_class.to_string();
    return item;
}

bool palette_row_secondary_has_content(const filter_item_details& row) {
    return !row.details.empty() || !row.annotation.empty() || !row.kind_description.empty() ||
           row.kind_letter != 0 || row.kind_id != 0 || row.details_format != 1;
}

// A single record with content is enough; a list of neutral records counts the same as an empty
// one.
bool filter_details::has_content() const {
    for (const filter_item_details& d : items)
        if (d.has_content())
            return true;
    return false;
}
