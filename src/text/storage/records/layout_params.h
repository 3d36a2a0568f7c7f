// What a text view hands the storage for one layout, and the per-node layout records the storage
// keeps for it.
#pragma once

#include "core/memory/ref_counted.h"
#include "text/storage/records/text_region.h"

#include <cstdint>
#include <limits>
#include <list>
#include <utility>
#include <vector>

// The font a layout measures with.
class layout_font {
public:
    virtual ~layout_font() = default;
    virtual float measure(const char32_t* begin, const char32_t* end) = 0;
    virtual float measure(char32_t code_point) = 0;
    virtual float line_height() = 0;
};

// A view's folded regions, sorted by position. Views own the object and layouts read the same
// one, so folds moved by an edit are seen by every layout at once.
class layout_fold_data : public ref_counted {
public:
    virtual const std::vector<text_region>& folded_regions() const = 0;
};

struct layout_params {
    layout_font* font = nullptr;
    float tab_width = 0;
    float pad_above = 0;
    float pad_below = 0;
    // The largest finite float when wrapping is off.
    float wrap_width = std::numeric_limits<float>::max();
    uint8_t indent_wrapped_lines = 0;
    SP<layout_fold_data> folds;
    int32_t use_count = 0;
    // Set by the storage on its own copy: the font whose widths its chunks keep, and the advance
    // a layout takes per code point for text it has not measured yet (see layout_record).
    layout_font* chunk_font = nullptr;
    float estimated_advance = 0;
};

class TokenStorage;

// Follows renumbering: entry points at the layout's index in the storage's handle list.
struct layout_handle {
    TokenStorage* storage = nullptr;
    int32_t* entry = nullptr;

    int32_t index() const { return entry ? *entry : -1; }
};

// A point or a size in layout pixels.
struct layout_point {
    double x = 0;
    double y = 0;

    bool operator==(const layout_point&) const = default;
};

// The line accumulator's state at a node boundary.
struct layout_state {
    double x = -1.0;
    double logical_x = 0;
    double wrap_indent = 0;
    double line_height = 0;
    uint8_t content_started = 0;
    uint16_t level = 0;
    uint16_t closed_levels[32] = {};
};

struct layout_record {
    layout_state start;
    layout_state end;
    double height = 0;
    double subtree_height = 0;
    double trailing_height = 0;
    double subtree_trailing_height = 0;
    double width = 0;
    double subtree_width = 0;
    // The node places all its text on one visual row: no line feed, phantom or fold, no wrapping,
    // and its row's content started before it. Nothing of it shows outside [start.x, end.x].
    uint8_t single_row = 0;
    // A single-row node of chunks not yet measured is laid out by estimate, each code point taking
    // the layout's estimated advance, so that a line of megabytes is measured only where it shows;
    // walks place the node the same way until the storage refines it (refine_layout).
    uint8_t estimated = 0;
};

// A record whose states are unknown: x -1 and the layout's full line height.
layout_record unknown_layout_record(const layout_params& params);

// The storage's view of its layouts; the tree reads it to give new nodes their records.
struct layout_registry {
    std::vector<layout_params> layouts;
    // Layout indices in increasing order; handles point into it.
    std::list<int32_t> handles;
};
