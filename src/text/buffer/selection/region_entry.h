// What a selection keeps under a key: regions with the scope and icon that draw them, items tied
// to positions, and flags.
#pragma once

#include "core/memory/atom_table.h"
#include "text/buffer/regions/region_set.h"
#include "text/buffer/selection/region_keys.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// Something a holder ties to a text position; freed when the text around it is erased.
class region_item {
public:
    virtual ~region_item() = default;
};

using region_items = std::vector<std::pair<int64_t, std::unique_ptr<region_item>>>;

struct region_entry {
    // Saved with the view state.
    static constexpr int32_t saved_flag = 0x10;
    // Empty regions stay in place when text is inserted at their position.
    static constexpr int32_t stay_flag = 0x1000;
    // Kept out of undo snapshots and carried over when undo restores them.
    static constexpr int32_t transient_flag = 0x2000;

    region_set regions;
    const atom* scope = nullptr;
    const atom* icon = nullptr;
    std::shared_ptr<region_items> items;
    int32_t flags = 0;
};

bool same_entry(const region_entry& x, const region_entry& y);

using keyed_region_map = std::map<const atom*, region_entry, region_key_less>;
