// What the list and table builders' sources share: rows that cannot be dragged or dropped on, and a
// row's control made from its builder at its preferred size.
#pragma once

#include <memory>

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/data/table_data_source.h"

class builder_data_source : public table_data_source {
public:
    // The builder's control at its preferred size (measured for no room), at its current origin;
    // none without a builder.
    static SP<control> make_row_control(std::unique_ptr<control_builder> builder);

protected:
    ~builder_data_source() override = default;
};
