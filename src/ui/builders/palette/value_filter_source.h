// The list of one input step: a quick-panel source whose rows the step's data source may build.
#pragma once

#include <vector>

#include "ui/builders/palette/multi_step_input_data_source.h"
#include "ui/widgets/filter/filter_source.h"

// Main thread.
class value_filter_source : public filter_source {
public:
    // The arena holds the items' texts; the data source is not owned.
    value_filter_source(multi_step_input_data_source* data_source, value::array path,
                        std::vector<filter_item> items, filter_details details, memory_arena arena);

    const std::vector<filter_item>& items() const { return items_; }
    const filter_details& details() const { return details_; }
    // The entry index a row shows.
    int64_t row_entry_index(int32_t row) const { return ranked(row).entry; }

    // The data source's row, or the default row when it gives none; sized to its preference.
    SP<control> create_cell(int32_t row, bool is_new) override;

protected:
    ~value_filter_source() override = default;

private:
    multi_step_input_data_source* data_source_;
    value::array path_;
    std::vector<filter_item> items_;
    filter_details details_;
    bool has_details_;
};
