// Drawing the blame gutter's cells.
#include "corvane/diff/blame/blame_gutter_renderer.h"

#include "corvane/diff/blame/blame_colors.h"
#include "corvane/operations/graph/commit_summary.h"
#include "platform/pixel_snap.h"
#include "render/text/cached_char_advance.h"
#include "render/text/canvas.h"
#include "render/text/unicode_font.h"

#include <cmath>
#include <string>

namespace {

// The colour with its alpha multiplied by factor, the product truncated.
rgba8 faded(rgba8 c, double factor) {
    // An alpha of 255 faded by 0.1 gives 25.5 and is stored as 25. The product must not exceed
    // 255, since the shift leaves room for eight bits of alpha.
    const uint32_t alpha = uint32_t(double(c.alpha()) * factor);
    return rgba8{(c.value & 0x00FFFFFFu) | (alpha << 24)};
}

} // namespace

// Both in_.entries and, for rows with an entry, in_.colors must be set, as they are dereferenced
// unchecked. The caret, selection and key arguments have no effect on the cell.
void blame_gutter_renderer::draw_line(Canvas& canvas, double text_y, double top, double bottom, int64_t row,
                                      bool, bool, int64_t) {
    UnicodeFont* font = in_.font;
    const std::vector<blame_line>& entries = *in_.entries;
    const bool has_entry = row >= 0 && row < int64_t(entries.size());
    double h = 1, g = 1;
    // A zero highlighted id means no highlight, so every row then keeps full opacity. Otherwise h
    // dims the icon and texts of other commits, and g dims their bar further.
    if (has_entry && !object_id_is_zero(in_.highlighted_commit) &&
        blame_commit_id(entries[size_t(row)]) != in_.highlighted_commit) {
        h = 0.2;
        g = 0.1;
    }
    // Testing row 0 first keeps row - 1 from indexing before the vector.
    const bool block_start = has_entry && (row == 0 || blame_commit_id(entries[size_t(row - 1)]) !=
                                                           blame_commit_id(entries[size_t(row)]));

    if (block_start) {
        const blame_line& entry = entries[size_t(row)];
        if (in_.draw_texture && in_.icon > 0) {
            const double scale = canvas.device_scale() > 0 ? canvas.device_scale() : 1.0;
            const double icon_h = ui_scaled(18);
            // Rounding happens in device pixels to keep the icon sharp: 1.5 at scale 2 is 3 device
            // pixels and stays 1.5.
            const double offset = round_half_towards_zero(((bottom - top) - icon_h) / 2 * scale) / scale;
            const double x = ui_scaled(4);
            // Age 0 gives opacity 0.3 and age 1 gives 1, so the oldest icon stays visible; dimming
            // reduces these to 0.06 and 0.2.
            in_.draw_texture(canvas, in_.icon, {x, top + offset, x + ui_scaled(20), top + offset + icon_h},
                             faded(in_.icon_color, h * (0.7 * entry.age + 0.3)));
        }
        if (font) {
            const std::string id = ostrel::to_hex(blame_commit_id(entry)).substr(0, 6);
            std::u32string label(id.begin(), id.end());
            label += U' ';
            label += author_initials(entry.author_name);
            const double x = cached_char_advance(*font, ' ') + cached_char_advance(*font, 0x1F550);
            text_run_style style;
            style.color = faded(in_.text_color, h);
            font->draw(canvas, {x, text_y}, u32_range(label), style);
        }
    }

    if (font) {
        const std::string digits = std::to_string(row + 1);
        const std::u32string number(digits.begin(), digits.end());
        // Right-aligns the number, taking the advance of '0' for every digit.
        const double x = in_.width - double(digits.size()) * cached_char_advance(*font, '0') - ui_scaled(15);
        text_run_style style;
        style.color = faded(in_.text_color, has_entry ? h : 1.0);
        font->draw(canvas, {x, text_y}, u32_range(number), style);
    }
    if (!has_entry)
        return;

    // Blocks after the first start their bar slightly lower, which leaves a break between
    // neighbouring bars.
    const double gap = block_start && row != 0 ? round_half_towards_zero(ui_scale) : 0;
    const rgba8 bar = (*in_.colors)[entries[size_t(row)].palette_index % blame_color_count];
    canvas.fill_rect({in_.width - ui_scaled(10), top + gap, in_.width - ui_scaled(5), bottom}, faded(bar, g));
}
