// The gutters of the diff text controls: file line numbers in place of the text view's own, two
// right-aligned columns (old, new) for an inline hunk and one column for a side-by-side pane. A line
// that does not exist on a side shows no number there.
#pragma once

#include "core/base/color.h"
#include "text/view/render/gutter_renderer.h"

#include <cstdint>
#include <vector>

struct view_settings;

// The width of a line-number column in digits: the decimal digits of (largest line + 1), at least 2.
// Counted with integers: a floating logarithm can be one off at powers of ten.
int diff_line_digits(int64_t largest_line);

// What both gutters take from the view.
struct diff_gutter_style {
    UnicodeFont* font = nullptr;
    rgba8 colour;
    // The gap before the text, as the view's default gutter has it.
    double margin = 0;
    // ceil(advance of "0" x digits); 0 without a font.
    double column_width = 0;
};
diff_gutter_style diff_gutter_style_of(const view_settings& settings, int digits);

// From the left: 8 (scaled) of space, the old column, 18 (scaled), the new column, 8 (scaled).
double inline_gutter_width(double column_width);
// 8 (scaled) of space on each side of the column.
double side_by_side_gutter_width(double column_width);

// The lists are referenced, not copied: one 0-based number per display line, -1 where absent.
class inline_gutter_renderer : public gutter_renderer {
public:
    inline_gutter_renderer(const diff_gutter_style& style, const std::vector<int32_t>& old_numbers,
                           const std::vector<int32_t>& new_numbers);

    void draw_line(Canvas& canvas, double text_y, double top, double bottom, int64_t index, bool caret_line,
                   bool selection_line, int64_t line_key) override;
    void draw_after(Canvas&, double, double, double, int64_t, int64_t) override {}
    double gutter_extent() const override { return width_; }
    double text_inset() const override { return style_.margin; }

private:
    diff_gutter_style style_;
    double width_;
    const std::vector<int32_t>& old_numbers_;
    const std::vector<int32_t>& new_numbers_;
};

class side_by_side_gutter_renderer : public gutter_renderer {
public:
    side_by_side_gutter_renderer(const diff_gutter_style& style, std::vector<int32_t> numbers);

    void draw_line(Canvas& canvas, double text_y, double top, double bottom, int64_t index, bool caret_line,
                   bool selection_line, int64_t line_key) override;
    void draw_after(Canvas&, double, double, double, int64_t, int64_t) override {}
    double gutter_extent() const override { return width_; }
    double text_inset() const override { return style_.margin; }

private:
    diff_gutter_style style_;
    double width_;
    std::vector<int32_t> numbers_;
};
