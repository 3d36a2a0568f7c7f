// The text view's gutter painter, and the renderer's pass over the visible lines that drives it.
#include "text/view/render/gutter_renderer.h"

#include "platform/pixel_snap.h"
#include "render/text/cached_char_advance.h"
#include "render/text/canvas.h"
#include "render/text/unicode_font.h"
#include "text/buffer/view/view_settings.h"
#include "text/view/render/line_tracker.h"
#include "text/view/render/token_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

// Paints the gutter left of the text. TokenRenderer::draw_gutter walks the storage once to collect
// the logical lines in the area, fills the highlight bands, and then calls the gutter_renderer
// twice over those lines: draw_line for each, then draw_after for each. The default painter fixes
// its columns and colours in the constructor; draw_line paints the number, icon and change bar,
// and draw_after adds the deletion markers that overlap neighbouring lines.
default_gutter_renderer::default_gutter_renderer(const view_settings& s, gutter_inputs inputs)
    : in_(std::move(inputs)) {
    const scheme_globals& g = s.globals;
    draw_numbers_ = s.line_numbers;
    // "mini_diff": 0 on, 1 off, 2 auto.
    draw_marks_ = s.mini_diff == 0 || (s.mini_diff == 2 && in_.has_reference);
    highlight_numbers_ = s.highlight_line_number;
    mark_bar_ = ui_scaled(g.line_diff_width);
    // The column is at least 4 before scaling, even for a thinner bar. In auto mode it is reserved
    // without a reference too, so the gutter keeps its width when one appears.
    mark_column_ = s.mini_diff == 1 ? 0 : ui_scaled(std::max(4, g.line_diff_width));
    // At a scale of 1, a number column of 40 with fold buttons and a mark column of 4 gives 40 +
    // 13 + 4 - 1 = 56.
    extent_ = in_.number_column_x + ui_scaled(s.fold_buttons ? 13 : 1) + mark_column_ - 1;
    inset_ = ui_scaled(s.margin) + ui_scaled(1);
    foreground_ = g.gutter_foreground.to_rgba8();
    foreground_highlight_ = g.gutter_foreground_highlight.to_rgba8();
    modified_ = g.line_diff_modified.to_rgba8();
    added_ = g.line_diff_added.to_rgba8();
    deleted_ = g.line_diff_deleted.to_rgba8();
}

uint32_t default_gutter_renderer::mark_at(int64_t index) const {
    const int64_t i = index - in_.first_marked_line;
    return i >= 0 && i < int64_t(in_.marks.size()) ? in_.marks[size_t(i)] : mark_kind::none;
}

void default_gutter_renderer::draw_line(Canvas& canvas, double text_y, double top, double bottom,
                                        int64_t index, bool caret_line, bool selection_line,
                                        int64_t line_key) {
    UnicodeFont* font = in_.font;
    if (draw_numbers_ && font) {
        const int64_t b = in_.relative_base;
        // The base line keeps its absolute number and the others show their distance from it: with
        // base 9, index 6 gives 3 and index 9 gives 10. A base of -1 numbers all lines from 1.
        const int64_t number = b >= 0 && index != b ? std::llabs(index - b) : index + 1;
        const std::string digits = std::to_string(number);
        const std::u32string text(digits.begin(), digits.end());
        // Right-aligned by counting each digit as wide as '0': three digits of 8 in a column of
        // 40, with a gap of 3, start at 13.
        const double x =
            in_.number_column_x - double(digits.size()) * cached_char_advance(*font, '0') - ui_scaled(3);
        text_run_style style;
        style.color =
            (caret_line || selection_line) && highlight_numbers_ ? foreground_highlight_ : foreground_;
        font->draw(canvas, {x, text_y}, u32_range(text), style);
    }
    if (!in_.icons.empty() && in_.draw_texture && font) {
        // The binary search relies on the icons being sorted by line key.
        const auto icon =
            std::lower_bound(in_.icons.begin(), in_.icons.end(), line_key,
                             [](const gutter_icon& i, int64_t key) { return i.line_key < key; });
        if (icon != in_.icons.end() && icon->line_key == line_key) {
            const double side = std::min(double(font->line_height), ui_scaled(16));
            const double y = text_y + std::floor(std::max(0.0, (font->line_height - side) * 0.5 + 0.5));
            in_.draw_texture(canvas, icon->texture, {mark_column_, y, mark_column_ + side, y + side},
                             icon->tint);
        }
    }
    if (!draw_marks_)
        return;
    const uint32_t kind = mark_at(index);
    // Deletion kinds draw nothing here. The test for added lines needs the three added values to
    // stay consecutive.
    if (kind == mark_kind::modified)
        canvas.fill_rect({0, top, mark_bar_, bottom}, modified_);
    else if (kind >= mark_kind::added && kind <= mark_kind::added_last)
        canvas.fill_rect({0, top, mark_bar_, bottom}, added_);
}

void default_gutter_renderer::draw_after(Canvas& canvas, double, double top, double bottom, int64_t index,
                                         int64_t) {
    if (!draw_marks_ || in_.deletion_marker == 0 || !in_.draw_texture)
        return;
    const int64_t i = index - in_.first_marked_line;
    if (i < 0 || i >= int64_t(in_.marks.size()))
        return;
    double y;
    // A deletion after a line is drawn by the next line at its top, so it shares one marker with a
    // deletion before that line. The last marked line has no successor and uses its own bottom:
    // marks {0, 6, 0} draw at the top of the third line, {0, 6} at the bottom of the second.
    if (mark_at(index) == mark_kind::deleted_before ||
        (i > 0 && mark_at(index - 1) == mark_kind::deleted_after))
        y = top;
    else if (i + 1 == int64_t(in_.marks.size()) && mark_at(index) == mark_kind::deleted_after)
        y = bottom;
    else
        return;
    const double w = mark_column_;
    // Centred on the boundary: w 4 and y 100 give a box from 96 to 104, half of it in each line.
    in_.draw_texture(canvas, in_.deletion_marker, {0, y - w, 2 * w, y + w}, deleted_);
}

void TokenRenderer::draw_gutter(Canvas& canvas, gutter_renderer& gutter, const rect& area,
                                const view_settings& settings, bool focused,
                                const line_positions& caret_lines, const line_positions& selection_lines,
                                std::vector<rect>& highlights) {
    if (!request_.storage)
        return;
    const double extent = gutter.gutter_extent();
    const double inset = gutter.text_inset();
    const bool wrap = settings.layout.word_wrap;
    struct gutter_line {
        logical_line line;
        bool caret = false;
        bool selection = false;
    };
    std::vector<gutter_line> lines;
    auto keep = [&](const logical_line& line) {
        // Drops lines without height and those that merely touch the area's edge.
        if (!(line.bottom > line.top) || line.bottom <= area.y0 || line.top >= area.y1)
            return;
        gutter_line g{line};
        g.caret = line_listed(line, wrap, caret_lines);
        g.selection = !g.caret && line_listed(line, wrap, selection_lines);
        lines.push_back(g);
    };
    line_tracker tracker(*request_.storage, keep);
    band_walk(*request_.storage, layout_index(), {area.y0, area.y1, true}, tracker);
    // Must follow the walk, as it takes the last bottom the walk reached.
    tracker.finish(tracker.last_bottom, request_.storage->size());

    if (settings.highlight_gutter) {
        const rgba8 colour =
            (focused ? settings.globals.line_highlight : settings.globals.line_highlight_mix).to_rgba8();
        for (const gutter_line& g : lines) {
            if (g.caret) {
                canvas.fill_rect({0, g.line.top, extent + inset + 1, g.line.bottom}, colour);
                // The band's part beside the text is appended for the caller. It starts one unit
                // inside the fill above, so no gap shows between them.
                highlights.push_back({extent + inset, g.line.top, area.x1 - area.x0, g.line.bottom - 1});
            } else if (g.selection) {
                canvas.fill_rect({0, g.line.top, extent + 1, g.line.bottom}, colour);
            }
        }
    }
    auto* platform = dynamic_cast<px_canvas*>(&canvas);
    // Any other canvas, or a context without batching, leaves this null and the passes draw
    // directly.
    px_render_context* context =
        platform && platform->context->supports_batching() ? platform->context : nullptr;
    auto pass = [&](auto&& each) {
        if (context) {
            context->begin_rect_batch();
            context->begin_glyph_batch();
        }
        for (const gutter_line& g : lines)
            each(g);
        if (context) {
            context->end_glyph_batch();
            context->end_rect_batch();
        }
    };
    pass([&](const gutter_line& g) {
        gutter.draw_line(canvas, g.line.text_y, g.line.top, g.line.bottom, g.line.index, g.caret, g.selection,
                         g.line.first);
    });
    // Kept apart from the first pass because a marker reaches into the next line, whose change bar
    // would otherwise be painted over it.
    pass([&](const gutter_line& g) {
        gutter.draw_after(canvas, g.line.text_y, g.line.top, g.line.bottom, g.line.index, g.line.first);
    });
}
