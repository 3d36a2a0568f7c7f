// The page's image diff table: per-file records and the page-wide style.
#include "corvane/browse/model/image_diff_table.h"

image_diff_lookup image_diff_table::lookup(substring path) const {
    // A miss reads the default record and inserts nothing, so record_count stays unchanged.
    const auto* entry = entries_.find(path);
    const image_diff_file_record& record = entry ? entry->value : default_record_;
    return {effective_style(), record.split, record.position};
}

void image_diff_table::set(substring path, image_diff_mode style, image_diff_file_record record) {
    entries_.find_or_insert(path).first->value = record;
    current_style_ = style;
    // Reporting the default style leaves the flag alone, so an unpinned page still follows
    // set_default_style.
    if (style != default_style_)
        overridden_ = true;
}

void image_diff_table::toggle_style() {
    // Flips the style in force, as current_style_ can lag the setting: default onion skin, not
    // overridden, gives side by side.
    current_style_ =
        effective_style() == image_diff_side_by_side ? image_diff_onion_skin : image_diff_side_by_side;
    overridden_ = true;
}
