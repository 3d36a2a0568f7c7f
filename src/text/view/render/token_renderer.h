// TokenRenderer: a view's text layout, registered with the buffer's token storage and answering
// the view's geometry questions from the storage's layout records and walks.
#pragma once

#include "text/buffer/view/token_layout.h"
#include "text/storage/phantoms/phantom_object.h"
#include "text/storage/records/layout_params.h"
#include "text/view/render/line_drawing.h"
#include "text/view/render/unicode_layout_font.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Canvas;
class gutter_renderer;
struct view_settings;

// Lines given by (first position, end position after the line feed).
using line_positions = std::vector<std::pair<int64_t, int64_t>>;

struct foldable_region {
    uint8_t kind = 0;
    int64_t begin = 0;
    // -1 while the region is open.
    int64_t end = -1;
    int64_t value = 0;
};

struct phantom_place {
    rect box;
    PhantomObject* object = nullptr;
};

struct fold_button_place {
    double text_y = 0;
    int64_t begin = 0;
    int64_t end = 0;
    int64_t value = 0;
};

class TokenRenderer : public token_layout {
public:
    explicit TokenRenderer(const token_layout_request& request);
    ~TokenRenderer() override;
    TokenRenderer(const TokenRenderer&) = delete;
    TokenRenderer& operator=(const TokenRenderer&) = delete;

    int64_t point_to_position(vec2 point, hit_mode mode) override;
    vec2 position_to_point(int64_t pos) override;
    vec2 position_to_point_at_x(int64_t pos, double x) override;
    vec2 extent() override;
    text_region visible_range(const rect& area) override;
    float line_numbers_width(bool line_numbers) override;

    // Rectangles behind the logical lines that begin at one of the given line starts.
    void line_bands(const rect& area, bool word_wrap, const std::vector<std::pair<int64_t, int64_t>>& lines,
                    std::vector<rect>& out);
    // Where the fold buttons of the lines in the area go; regions sorted by begin.
    void fold_button_places(const rect& area, const std::vector<foldable_region>& regions,
                            std::vector<fold_button_place>& out);

    // The box and object of every phantom placed in the area's visible range, in text order.
    void phantom_places(const rect& area, std::vector<phantom_place>& out);

    // Paints one frame of the text in the request's area.
    void draw(Canvas& canvas, line_draw_request& request);
    // Paints the gutter of the visible lines; the rectangles behind caret lines go to highlights.
    void draw_gutter(Canvas& canvas, gutter_renderer& gutter, const rect& area, const view_settings& settings,
                     bool focused, const line_positions& caret_lines, const line_positions& selection_lines,
                     std::vector<rect>& highlights);

    int32_t layout_index() const { return handle_.index(); }
    double wrap_width() const { return params_.wrap_width; }
    TokenStorage& storage() const { return *request_.storage; }
    // The view's primary font (null without one) and the font of a style's variant.
    UnicodeFont* primary_font() const { return request_.settings.base_font; }
    UnicodeFont* font_for(const scope_style& style) const;
    double font_line_height() const;
    // The font's line height and both paddings.
    double line_height() const;
    double pad_above() const { return params_.pad_above; }
    double tab_width() const { return std::max(1.0, double(params_.tab_width)); }
    // Width of characters in the primary font.
    double measure(const char32_t* begin, const char32_t* end) const;

private:
    token_layout_request request_;
    std::unique_ptr<unicode_layout_font> font_;
    layout_params params_;
    layout_handle handle_;
};

// The half-open index range of the position-sorted, non-overlapping regions touching [a, b],
// ends included.
std::pair<size_t, size_t> regions_touching(text_region region, const std::vector<text_region>& regions);
