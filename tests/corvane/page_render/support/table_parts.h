// The table builder inside the wrappers the history table's render puts around it.
#pragma once

#include "corvane/browse/records/browse_page_records.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/lazy/lazy_pixel_container_builder.h"
#include "ui/builders/lists/table_builder.h"

#include <string>
#include <typeinfo>
#include <utility>

namespace page_test {

using history_table_key = std::pair<ui_mode, std::string>;

inline table_builder& table_of(control_builder& built) {
    auto& lazy = dynamic_cast<lazy_pixel_container_builder<history_table_key>&>(built);
    auto& themed = dynamic_cast<themed_container_builder&>(*lazy.inner);
    auto& area = dynamic_cast<scroll_area_builder&>(*themed.child);
    // The table is keyed by its mode.
    if (!area.key.as<ui_mode>())
        throw std::bad_cast();
    return dynamic_cast<table_builder&>(*area.content);
}

} // namespace page_test
