// Line-number gutters of the inline and side-by-side diff text controls.
#include "corvane/diff/text/diff_gutters.h"

#include "platform/pixel_snap.h"
#include "render/text/cached_char_advance.h"
#include "render/text/unicode_font.h"
#include "text/buffer/view/view_settings.h"

#include <cmath>
#include <string>

namespace {

// The number's text (line + 1) right-aligned to x; its width is taken as digits x the advance of
// "0", so that columns line up as long as digits share that advance.
void draw_line_number(Canvas& canvas, const diff_gutter_style& style, int32_t line, double right, double y) {
    // Without a font there is no advance to measure with; diff_gutter_style_of leaves the column
    // width at 0 in that case.
    if (!style.font)
        return;
    // Widened before the addition, so the largest int32_t line does not overflow.
    const std::string digits = std::to_string(int64_t(line) + 1);
    const std::u32string text(digits.begin(), digits.end());
    const double x = right - double(digits.size()) * cached_char_advance(*style.font, '0');
    text_run_style run;
    run.color = style.colour;
    style.font->draw(canvas, {x, y}, u32_range(text), run);
}

} // namespace

int diff_line_digits(int64_t largest_line) {
    int digits = 1;
    for (int64_t n = largest_line + 1; n >= 10; n /= 10)
        ++digits;
    return digits < 2 ? 2 : digits;
}

diff_gutter_style diff_gutter_style_of(const view_settings& settings, int digits) {
    diff_gutter_style style;
    style.font = settings.layout.base_font;
    style.colour = settings.globals.gutter_foreground.to_rgba8();
    style.margin = ui_scaled(settings.margin) + ui_scaled(1);
    // Rounded up so that the digits always fit: an advance of 7.2 with 3 digits is 21.6 and gives
    // 22.
    if (style.font)
        style.column_width = std::ceil(double(cached_char_advance(*style.font, '0')) * digits);
    return style;
}

// With unscaled lengths and a column of 22 this is 18 + 16 + 44 = 78. draw_line places its columns
// by the same terms, so a change here must be made there too.
double inline_gutter_width(double column_width) {
    return ui_scaled(18) + 2 * ui_scaled(8) + 2 * column_width;
}

double side_by_side_gutter_width(double column_width) {
    return column_width + 2 * ui_scaled(8);
}

// Both lists must outlive the renderer and stay unchanged while it draws.
inline_gutter_renderer::inline_gutter_renderer(const diff_gutter_style& style,
                                               const std::vector<int32_t>& old_numbers,
                                               const std::vector<int32_t>& new_numbers)
    : style_(style), width_(inline_gutter_width(style.column_width)), old_numbers_(old_numbers),
      new_numbers_(new_numbers) {}

void inline_gutter_renderer::draw_line(Canvas& canvas, double text_y, double, double, int64_t index, bool,
                                       bool, int64_t) {
    if (index < 0 || index >= int64_t(old_numbers_.size()))
        return;
    const int32_t old_line = old_numbers_[size_t(index)];
    // The right edge of the old column: 8 + 22 = 30 for a column of 22.
    if (old_line >= 0)
        draw_line_number(canvas, style_, old_line, style_.column_width + ui_scaled(8), text_y);
    // Checked apart from the old list, because the two may differ in length; the old number is
    // already drawn by now.
    if (index >= int64_t(new_numbers_.size()))
        return;
    const int32_t new_line = new_numbers_[size_t(index)];
    // With a column of 22 the new column ends at 18 + 8 + 44 = 70, which leaves 8 of the total
    // width of 78.
    if (new_line >= 0)
        draw_line_number(canvas, style_, new_line, ui_scaled(18) + ui_scaled(8) + 2 * style_.column_width,
                         text_y);
}

side_by_side_gutter_renderer::side_by_side_gutter_renderer(const diff_gutter_style& style,
                                                           std::vector<int32_t> numbers)
    : style_(style), width_(side_by_side_gutter_width(style.column_width)), numbers_(std::move(numbers)) {}

void side_by_side_gutter_renderer::draw_line(Canvas& canvas, double text_y, double, double, int64_t index,
                                             bool, bool, int64_t) {
    // The order matters: the list is read only once the index is known to lie inside it. A
    // negative entry is a line absent from this side.
    if (index < 0 || index >= int64_t(numbers_.size()) || numbers_[size_t(index)] < 0)
        return;
    draw_line_number(canvas, style_, numbers_[size_t(index)], ui_scaled(8) + style_.column_width, text_y);
}
