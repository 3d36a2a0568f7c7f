// The layout a view forwards its geometry questions to: hit tests, caret points, the extent, the
// rows in a rectangle and the line-number column. The text layout implements it; views make one
// through a factory and share it when their layouts would be identical.
#pragma once

#include "core/memory/ref_counted.h"
#include "platform/geometry.h"
#include "text/buffer/selection/fold_data.h"
#include "text/buffer/view/view_settings.h"
#include "text/storage/records/text_region.h"

#include <cstdint>

class TokenStorage;

// How a point is hit-tested: plain, or for a caret moving up or down a line.
enum class hit_mode : int32_t { plain = 0, upward = 1, downward = 2 };

class token_layout : public ref_counted {
public:
    virtual int64_t point_to_position(vec2 point, hit_mode mode) = 0;
    // The top-left corner of the caret at pos, in layout coordinates.
    virtual vec2 position_to_point(int64_t pos) = 0;
    // As position_to_point, on pos's row at the preferred horizontal position x.
    virtual vec2 position_to_point_at_x(int64_t pos, double x) = 0;
    virtual vec2 extent() = 0;
    // The text of the rows laid out within the rectangle.
    virtual text_region visible_range(const rect& area) = 0;
    virtual float line_numbers_width(bool line_numbers) = 0;
};

// Everything a layout is made from. The fold data is the view's own object, never a copy.
struct token_layout_request {
    TokenStorage* storage = nullptr;
    float width = 0;
    // A copy: a shared layout outlives the view that made it.
    layout_settings settings;
    SP<FoldData> folds;
    // Pixels reserved for the modification marks.
    float mark_width = 0;
    // The colour scheme's "selection_border_width": the extent keeps room for the selection's border.
    int32_t selection_border_width = 1;
};

class token_layout_factory {
public:
    virtual ~token_layout_factory() = default;
    virtual SP<token_layout> make_layout(const token_layout_request& request) = 0;
};
