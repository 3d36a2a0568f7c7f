// The rows of an input step's list, asked of the step's data source first.
#include "ui/builders/palette/value_filter_source.h"

#include "ui/controls/tree/control.h"

namespace {

// Feeds a filterable list from items and lets a data source build the control of each row. The
// base class works on plain entries copied out of the items; a row's entry index leads back to the
// full item and its details.
std::vector<filter_entry> entries_of(const std::vector<filter_item>& items) {
    std::vector<filter_entry> entries;
    entries.reserve(items.size());
    for (const filter_item& item : items)
        entries.push_back(item.entry);
    return entries;
}

} // namespace

// The base is initialised before the members, so entries_of reads items before items_ takes them
// over. has_details_ reads details_ and must stay declared after it.
value_filter_source::value_filter_source(multi_step_input_data_source* data_source, value::array path,
                                         std::vector<filter_item> items, filter_details details,
                                         memory_arena arena)
    : filter_source(entries_of(items), std::move(arena), "quick_panel", 0), data_source_(data_source),
      path_(std::move(path)), items_(std::move(items)), details_(std::move(details)),
      has_details_(details_.has_content()) {
    single_label = true;
}

SP<control> value_filter_source::create_cell(int32_t row, bool is_new) {
    const int64_t index = row_entry_index(row);
    const filter_item_details* details = nullptr;
    // There may be fewer details than items; a row beyond them passes null.
    if (has_details_ && size_t(index) < details_.items.size())
        details = &details_.items[size_t(index)];
    SP<control> cell =
        data_source_->create_row_control(path_, filter_text(), true, index, items_[size_t(index)], details,
                                         details_.detail_columns, details_.show_kinds);
    if (!cell)
        return filter_source::create_cell(row, is_new);
    const vec2 size = cell->measure({0, 0}).preferred;
    cell->set_bounds({0, 0, size.x, size.y});
    return cell;
}
