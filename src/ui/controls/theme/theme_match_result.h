// What a theme's rules set on one control: at most one entry per property index, 64 in all.
#pragma once

#include <cstdint>
#include <vector>

#include "core/json/json_value.h"
#include "ui/controls/registry/control_class_info.h"

// How a rule gives its value: as is, computed from other values, as an animation towards a target
// ({"target", "speed", "interpolation"}) or as keyframes ({"keyframes", "loop", "frame_time"}).
enum class theme_value_kind : uint8_t { plain, computed, animated, keyframed };

struct theme_match_entry {
    const property* target = nullptr;
    value setting;
    theme_value_kind kind = theme_value_kind::plain;
};

class theme_match_result {
public:
    // Adds the entry, or replaces the property's entry when it has one (a later rule wins). False
    // for a property whose index lies past the 64 the result can hold.
    bool set(const property& p, value setting, theme_value_kind kind = theme_value_kind::plain);
    bool contains(const property& p) const {
        return p.index < max_class_chain_properties && (members_ >> p.index) & 1;
    }
    const std::vector<theme_match_entry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<theme_match_entry> entries_;
    uint64_t members_ = 0;
};
