// What a selection keeps under a key: regions with the scope and icon that draw them, items tied
// to positions, and flags.
#pragma once

#include "core/memory/atom_table.h"
#include "text/buffer/regions/region_set.h"
#include "text/buffer/selection/region_keys.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Something a holder ties to a text position; freed when the text around it is erased.
class region_item {
public:
    virtual ~region_item() = default;
};

using region_items = std::vector<std::pair<int64_t, std::unique_ptr<region_item>>>;

// Short HTML notes shown beside the lines of a region set: the i-th note belongs to the start of the
// i-th region, so notes move with the text as their regions do.
struct region_annotations {
    std::vector<std::string> html;
    // A scope name or "#" and six hexadecimal digits; used when at least 2 characters long.
    std::string color;
    std::function<void(std::string_view target)> on_navigate;
    std::function<void()> on_close;
    // The owner wrote the notes itself, so their command links may run; outside text leaves it off.
    bool document_is_own = false;
};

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
    std::shared_ptr<region_annotations> annotations;
    int32_t flags = 0;
};

bool same_entry(const region_entry& x, const region_entry& y);

using keyed_region_map = std::map<const atom*, region_entry, region_key_less>;
