// List entries and their details for multi-step inputs.
#include "ui/builders/palette/multi_step_input_data_source.h"

filter_item make_filter_item(substring text, memory_arena& arena, substring theme_class, bool fold_case) {
    filter_item item;
    make_filter_entry(item.entry, text, arena, fold_case);
    item.theme_class = theme_class.to_string();
    return item;
}

bool filter_item_details::has_content() const {
    return !details.empty() || !annotation.empty() || !kind_description.empty() || kind_letter != 0 ||
           kind_id != 0 || details_format != 1;
}

bool filter_details::has_content() const {
    for (const filter_item_details& d : items)
        if (d.has_content())
            return true;
    return false;
}
