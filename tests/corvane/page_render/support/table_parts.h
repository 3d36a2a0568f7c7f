// The table builder inside the wrappers the history table's render puts around it.
#pragma once

#include "corvane/browse/records/browse_page_records.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/keyed/keyed_builder.h"
#include "ui/builders/lazy/lazy_pixel_container_builder.h"
#include "ui/builders/lists/table_builder.h"

#include <string>
#include <utility>

namespace page_test {

using history_table_key = std::pair<ui_mode, std::string>;

inline table_builder& table_of(control_builder& built) {
    auto& lazy = dynamic_cast<lazy_pixel_container_builder<history_table_key>&>(built);
    auto& themed = dynamic_cast<themed_container_builder&>(*lazy.inner);
    auto& keyed = dynamic_cast<keyed_builder<ui_mode>&>(*themed.child);
    auto& area = dynamic_cast<scroll_area_builder&>(*keyed.inner);
    return dynamic_cast<table_builder&>(*area.content);
}

} // namespace page_test
