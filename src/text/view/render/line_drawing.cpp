// One frame of a text view: the band walk that collects runs, then backgrounds, highlights,
// underlines, rulers, regions, carets, indent guides, the selection, text, empty-region markers
// and fold icons, in that order.
#include "platform/color/x11_colors.h"
#include "render/text/canvas.h"
#include "render/text/unicode_font.h"
#include "text/buffer/view/view_settings.h"
#include "text/storage/model/token_storage.h"
#include "text/storage/tree/chunk.h"
#include "text/view/render/indent_guides.h"
#include "text/view/render/palette_colour.h"
#include "text/view/render/region_painting.h"
#include "text/view/render/run_collector.h"
#include "text/view/render/token_renderer.h"

#include <algorithm>
#include <cmath>

namespace {

// An alpha of exactly 0 means the colour is not set, so a style without a background or foreground
// is skipped instead of painted.
bool visible(color c) {
    return c.a != 0;
}

// Brackets one family of primitives on contexts that batch.
class batch {
public:
    // Only a px_canvas whose context supports batching gets a begin call; for other canvases
    // context_ stays null and the object does nothing, so callers need not test for batching.
    batch(Canvas& canvas, int family) : family_(family) {
        auto* platform = dynamic_cast<px_canvas*>(&canvas);
        context_ = platform && platform->context->supports_batching() ? platform->context : nullptr;
        if (!context_)
            return;
        if (family_ == 0)
            context_->begin_glyph_batch();
        else if (family_ == 1)
            context_->begin_rect_batch();
        else
            context_->begin_line_batch();
    }
    // Ends the family the constructor began. Since this happens at scope exit, each batched step
    // of the frame sits in its own block: without the braces one step's batch would still be open
    // while the next step draws.
    ~batch() {
        if (!context_)
            return;
        if (family_ == 0)
            context_->end_glyph_batch();
        else if (family_ == 1)
            context_->end_rect_batch();
        else
            context_->end_line_batch();
    }
    // A copy would end the same batch twice.
    batch(const batch&) = delete;
    batch& operator=(const batch&) = delete;

private:
    px_render_context* context_ = nullptr;
    int family_;
};

// The values that batch compares family_ with; any value other than 0 and 1 is treated as lines.
constexpr int glyphs = 0;
constexpr int rects = 1;
constexpr int lines = 2;

// The bracket and tag entries of the highlight list.
void match_highlights(const line_draw_request& r, std::vector<highlight_entry>& out) {
    const scheme_globals& g = r.settings->globals;
    // bracket_close is the position after the closing bracket. For an opening bracket at 10 and a
    // closing one at 14 the request holds 10 and 15, the highlighted regions are [10, 11) and [14,
    // 15), and a caret at 10, 11, 14 or 15 counts as touching a bracket. With several selections,
    // or a non-empty one, the contents style is used.
    if (r.bracket_open >= 0 && r.bracket_close >= 0 && r.bracket_open != r.bracket_close) {
        bool at_bracket = false;
        if (r.selections.size() == 1 && r.selections[0].a == r.selections[0].b) {
            const int64_t c = r.selections[0].a;
            at_bracket = c == r.bracket_open || c == r.bracket_open + 1 || c == r.bracket_close ||
                         c == r.bracket_close - 1;
        }
        out.push_back({at_bracket ? g.brackets_style : g.bracket_contents_style,
                       {{r.bracket_open, r.bracket_open + 1}, {r.bracket_close - 1, r.bracket_close}}});
    }
    // A closing tag counts only together with an opening one; an opening tag alone is still
    // highlighted.
    if (r.tag_open.a != r.tag_open.b) {
        highlight_entry tags{g.tags_style, {r.tag_open}};
        if (r.tag_close.a != r.tag_close.b)
            tags.regions.push_back(r.tag_close);
        out.push_back(std::move(tags));
    }
}

// Puts each region's ends in order first, because the sort compares only the starts. Empty regions
// are kept: the empty-region markers of step 13 are drawn from them.
std::vector<text_region> sorted_regions(const std::vector<text_region>& regions) {
    std::vector<text_region> out;
    out.reserve(regions.size());
    for (const text_region& r : regions)
        out.push_back({std::min(r.a, r.b), std::max(r.a, r.b)});
    std::sort(out.begin(), out.end(), [](const text_region& x, const text_region& y) { return x.a < y.a; });
    return out;
}

// Tabs 1, spaces 2 of a white-space setting, the mixed bit resolved.
uint8_t shown_white_space(uint8_t setting, bool mixed_spaces) {
    // Bit 4 means "show the odd ones out" and narrows the two low bits to one kind. Setting 7
    // gives 2 (spaces) when mixed_spaces is true and 1 (tabs) when it is not; setting 5 with
    // mixed_spaces true gives 0, so nothing is shown.
    uint8_t shown = setting & 3;
    if (setting & 4)
        shown &= mixed_spaces ? 2 : 1;
    return shown;
}

// Being selected outranks the place in the line. A run flagged both leading and trailing has no
// text on either side of it and takes the isolated setting; the both-flags test must therefore
// stay ahead of the single ones.
uint8_t white_space_setting(const white_space_drawing& w, uint8_t flags) {
    if (flags & run_flag::selected)
        return w.selection;
    const bool leading = flags & run_flag::leading;
    const bool trailing = flags & run_flag::trailing;
    if (leading && trailing)
        return w.isolated;
    if (leading)
        return w.leading;
    if (trailing)
        return w.trailing;
    return w.enclosed;
}

// Later assignments win. A selected run starts from its own colour, may take the find-highlight or
// the inactive selection's foreground, and finally its style's selection_foreground if that is
// set. In a focused view without find highlighting, only that last step can change it.
rgba8 text_colour(const styled_run& run, uint32_t flags, const scheme_globals& g) {
    const scope_style& style = *run.style;
    rgba8 colour = style.foreground.to_rgba8();
    if (style.palette) {
        const char32_t* chars = run.source->characters();
        // The whole chunk is hashed, not the run's part, so a word cut by a wrap or a selection
        // edge keeps one colour on both sides.
        colour = palette_colour(*style.palette, {chars, chars + run.source->count});
    }
    if (!(run.flags & run_flag::selected))
        return colour;
    if (flags & draw_flag::find_highlight)
        colour = g.find_highlight_style.foreground.to_rgba8();
    else if (!(flags & draw_flag::focused) && color_is_set(g.inactive_selection_style.foreground))
        colour = g.inactive_selection_style.foreground.to_rgba8();
    if (color_is_set(style.selection_foreground))
        colour = style.selection_foreground.to_rgba8();
    return colour;
}

// The fold icon's (width, height) for a font line height.
vec2 fold_icon_size(double h) {
    // Steps through fixed sizes instead of scaling: a height of 20 gives 17 by 7 and a height of
    // 30 gives 24 by 10.
    if (h < 28)
        return {std::round(16.8), 7};
    if (h < 44)
        return {24, 10};
    if (h < 70)
        return {36, 15};
    return {48, 20};
}

} // namespace

// The slot adds 1 for bold, 2 for italic and 4 for glow, so bold italic is slot 3. A slot without
// a font falls back to the base font.
UnicodeFont* TokenRenderer::font_for(const scope_style& style) const {
    const size_t slot = size_t((style.bold ? 1 : 0) + (style.italic ? 2 : 0) + (style.glow ? 4 : 0));
    UnicodeFont* font = request_.settings.fonts[slot];
    return font ? font : request_.settings.base_font;
}

double TokenRenderer::font_line_height() const {
    return request_.settings.base_font ? request_.settings.base_font->line_height : 0.0;
}

// The text height plus the padding on both sides. draw_regions takes this as the height of each
// box, while underlines are placed by font_line_height, which leaves the padding out.
double TokenRenderer::line_height() const {
    return font_line_height() + params_.pad_above + params_.pad_below;
}

// An empty range measures 0, which callers rely on when a part begins exactly where its piece
// does.
double TokenRenderer::measure(const char32_t* begin, const char32_t* end) const {
    if (!font_ || begin == end)
        return 0;
    return end - begin == 1 ? font_->measure(*begin) : font_->measure(begin, end);
}

// Draws back to front, so the order of the steps decides what covers what. One walk collects the
// runs; steps 2, 8 and 11 restyle or split them in place, and the steps after each of these see
// the result. The request is changed too: its region sets are left sorted. Without storage,
// settings or a primary font nothing is drawn.
void TokenRenderer::draw(Canvas& canvas, line_draw_request& r) {
    if (!request_.storage || !r.settings || !primary_font())
        return;
    const view_settings& s = *r.settings;
    const scheme_globals& g = s.globals;
    const bool focused = r.flags & draw_flag::focused;
    const bool scaled = r.flags & draw_flag::scaled;
    const rect& area = r.area;
    UnicodeFont& font = *primary_font();
    const double font_height = font.line_height;

    const text_region shown = visible_range(area);
    // Comes before the band walk, which reads its runs from the same storage.
    storage().tokenise_lines(shown.a, shown.b);
    // Runs refer to their styles by pointer, so this style and the debug ones live until the end
    // of the frame.
    scope_style plain;
    plain.foreground = plain.base_foreground = g.foreground;
    scope_style debug[4];
    if (s.draw_debug) {
        const char* names[4] = {"cornflowerblue", "deepskyblue", "chocolate", "coral"};
        for (int i = 0; i < 4; ++i) {
            const x11_named_color* named = find_x11_color(names[i]);
            const uint32_t rgb = named ? named->rgb : 0;
            // Turns 0xRRGGBB into a value with red in the low byte and full alpha: 0x6495ED
            // becomes 0xFFED9564. A name that is not found gives opaque black.
            debug[i].foreground = debug[i].base_foreground = color::from_rgba8(
                {((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16) | 0xFF000000u});
        }
    }
    run_collector collector(r.styler, plain, s.draw_debug ? debug : nullptr, area.x1, tab_width());
    // The single walk also fills the collector's gaps, lines and fold_boxes, used by steps 4, 10
    // and 14.
    band_walk(storage(), layout_index(), {area.y0, area.y1, true, nullptr, area.x0, area.x1}, collector);
    std::vector<styled_run>& runs = collector.runs;

    // 1-2. Brackets, tags and the view's highlights recolour their text.
    std::vector<highlight_entry> highlights;
    // Bracket and tag matches go in first, so where the view's own highlights overlap them, the
    // later restyling wins.
    if (focused)
        match_highlights(r, highlights);
    for (const highlight_entry& h : r.highlights)
        highlights.push_back(h);
    // Runs keep a pointer to h.style, so the list must not grow or be reordered from here on. An
    // entry without a visible foreground leaves the runs alone and can still underline in step 15.
    for (highlight_entry& h : highlights) {
        h.regions = sorted_regions(h.regions);
        if (visible(h.style.foreground))
            restyle_runs(*this, runs, h.regions, &h.style);
    }

    // 3-5. Run backgrounds, wrap gaps and line highlights.
    {
        batch fills(canvas, rects);
        for (const styled_run& run : runs) {
            if (!visible(run.style->background))
                continue;
            // run.top is the top of the text, so the padding is taken off again to reach the top
            // of the line.
            const double top = run.top - params_.pad_above;
            // A line feed's background reaches the right edge of the area. Other parts are widened
            // to whole pixels plus one, so neighbouring fills leave no seam: a part from 10.4 to
            // 20.2 is filled from 10 to 22.
            const double right = run.is_newline() ? area.x1 + 1 : std::ceil(run.part_right) + 1;
            canvas.fill_rect({std::floor(run.part_x), top, right, top + run.line_height},
                             run.style->background.to_rgba8());
        }
        for (const auto& [style, gaps] : collector.gaps)
            for (const rect& gap : gaps)
                canvas.fill_rect(gap, style->background.to_rgba8());
        const rgba8 highlight = (focused ? g.line_highlight : g.line_highlight_mix).to_rgba8();
        for (const rect& line : r.line_highlights)
            canvas.fill_rect({line.x0, line.y0, line.x1 + 1, line.y1 + 1}, highlight);
    }

    // 6. Underlines of styled text.
    {
        batch strokes(canvas, lines);
        for (const styled_run& run : runs) {
            if (run.style->underline == underline_kind::none || run.source->characters()[run.first] == U'\n')
                continue;
            // The line lies directly below the font's height, inside the line's lower padding, and
            // takes base_foreground, not foreground.
            draw_underline(canvas, std::floor(run.part_x), std::ceil(run.part_right),
                           std::floor(run.top + font_height), run.style->base_foreground.to_rgba8(),
                           run.style->underline, scaled);
        }
        // Misspelt words: a squiggle under the part of each marked word this run draws.
        const rgba8 misspelt = g.misspelling.to_rgba8();
        for (const styled_run& run : runs) {
            const chunk* c = run.source;
            if (!c || c->misspellings == 0)
                continue;
            const char32_t* chars = c->characters();
            const word_breaks breaks =
                collect_word_breaks(u32_range(chars, chars + c->count), c->misspellings);
            for (size_t k = 0; k < breaks.count; ++k) {
                // An entry packs the word's start in its low 8 bits and its end above them, both
                // as chunk offsets. Entry 0x0703 is the word [3, 7); in a run that begins at
                // offset 5 only [5, 7) is underlined, and the run before it draws the rest.
                const uint32_t start = std::max<uint32_t>(breaks.entries[k] & 0xFF, run.first);
                const uint32_t end = std::min<uint32_t>(breaks.entries[k] >> 8, run.end);
                if (start >= end)
                    continue;
                // part_x belongs to run.first, so the distance is measured from there and not from
                // the start of the piece.
                const double x0 = run.part_x + measure(chars + run.first, chars + start);
                const double x1 = x0 + measure(chars + start, chars + end);
                draw_underline(canvas, std::floor(x0), std::ceil(x1), std::floor(run.top + font_height),
                               misspelt, underline_kind::squiggly, scaled);
            }
        }
    }

    // 7. Rulers.
    const double ruler_bottom = std::floor(extent().y + r.viewport.y);
    for (const ruler& at : s.rulers) {
        const rgba8 colour = g.rulers.to_rgba8();
        if (at.style == 2)
            canvas.draw_line({at.x, 0}, {at.x, ruler_bottom}, colour);
        else if (at.style == 1)
            canvas.draw_stippled_line({at.x, 0}, {at.x, ruler_bottom}, colour, 3, 2);
        else
            canvas.draw_stippled_line({at.x, 0}, {at.x, ruler_bottom}, colour, 1, 1);
    }

    // 8. The view's region sets.
    for (region_draw_entry& entry : r.region_list) {
        // Sorted in the request itself; step 13 reads the same list again.
        entry.regions = sorted_regions(entry.regions);
        // Backgrounds and underlines of runs are already painted, so restyling here shows only in
        // the text of step 12. The runs keep a pointer into region_list, which must stay unchanged
        // until then.
        if (entry.restyle)
            restyle_runs(*this, runs, entry.regions, &entry.style);
        if (entry.outline || entry.fill)
            draw_regions(*this, canvas, area, shown, entry.regions, entry.style, entry.outline, entry.fill,
                         scaled, entry.outline_colour, g);
        if (entry.underline != underline_kind::none)
            underline_regions(*this, canvas, area, entry.regions, entry.second_colour, entry.underline,
                              scaled);
    }

    // 9. Block carets, under the text.
    const bool rounded_carets = g.block_caret_corner_radius != 0 ||
                                g.block_caret_corner_style != corner_style::square ||
                                (!r.carets.empty() && r.carets[0].rounded);
    for (const caret_box& caret : r.carets) {
        rect box = caret.box;
        // Cuts off the part of a box that would lie above the top of the layout.
        box.y0 = std::max(0.0, box.y0);
        const bool bordered = caret.border.alpha() != 0;
        if (!rounded_carets && !bordered) {
            canvas.fill_rect(box, caret.colour);
            continue;
        }
        // Corners run clockwise from the top left. A bordered or rounded box needs the polygon; a
        // plain one took the cheaper fill above.
        const vec2 corners[4] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
        canvas.draw_polygon(corners, 4, caret.colour, caret.border, bordered ? 1.0f : 0.0f,
                            rounded_carets ? float(g.block_caret_corner_radius) : 0,
                            rounded_carets ? corner_kind_of(g.block_caret_corner_style) : corner_kind::sharp);
    }

    // 10. Indent guides.
    if (s.indent_guides != 0) {
        batch strokes(canvas, lines);
        draw_indent_guides(*this, canvas, collector.lines, r, shown);
    }

    // 11. The selection.
    const scope_style& selection_style = (r.flags & draw_flag::find_highlight) ? g.find_highlight_style
                                         : focused                             ? g.selection_style
                                                                               : g.inactive_selection_style;
    const rgba8 selection_border = (r.flags & draw_flag::find_highlight)
                                       ? g.find_highlight_style.foreground.to_rgba8()
                                   : focused ? g.selection_border.to_rgba8()
                                             : g.inactive_selection_border.to_rgba8();
    const std::vector<text_region> selections = sorted_regions(r.selections);
    draw_regions(*this, canvas, area, shown, selections, selection_style, true, true, scaled,
                 selection_border, g);
    // Afterwards each run is either wholly selected or wholly unselected, so text_colour and
    // white_space_setting can decide by a flag on the run. It follows the restyling of step 8,
    // whose splits it refines.
    split_runs(*this, runs, selections, [](styled_run& run) { run.flags |= run_flag::selected; });

    // 12. Text.
    {
        batch text(canvas, glyphs);
        const rgba8 invisibles = g.invisibles.to_rgba8();
        const bool mixed_spaces = r.flags & draw_flag::mixed_spaces;
        for (const styled_run& run : runs) {
            const char32_t* chars = run.source->characters();
            if (run.is_newline() || chars[run.piece_first] == U'\n')
                continue;
            const uint8_t shown_ws =
                shown_white_space(white_space_setting(s.white_space, run.flags), mixed_spaces);
            // The first character decides for the whole piece. A tab ends here whether or not it
            // is shown, so it does not reach the font's draw call.
            if (chars[run.piece_first] == U'\t') {
                if (shown_ws & white_space_tabs) {
                    const double y = std::floor(font_height / 2 + run.top);
                    // One pixel is left free at each end, so that consecutive tabs show as
                    // separate strokes: a tab from 10 to 42 is drawn from 11 to 41.
                    canvas.draw_line({std::floor(run.part_x) + 1, y}, {std::ceil(run.part_right) - 1, y},
                                     invisibles);
                }
                continue;
            }
            text_run_style style;
            style.color = text_colour(run, r.flags, g);
            style.show_whitespace = (shown_ws & white_space_spaces) != 0;
            style.whitespace_color = invisibles;
            if (!run.whole()) {
                // The piece is drawn whole and clipped to the part, so that a glyph cut by a
                // selection edge shows both colours.
                style.clip = true;
                style.clip_start = float(run.part_x);
                style.clip_end = float(run.part_right);
            }
            // The origin is the x of the piece, not part_x, because the characters passed start at
            // piece_first.
            font_for(*run.style)
                ->draw(canvas, {run.x, run.top}, {chars + run.piece_first, chars + run.piece_end}, style);
        }
    }

    // 13. Empty regions of the sets that show them.
    for (const region_draw_entry& entry : r.region_list) {
        if (!entry.show_empty)
            continue;
        for (const text_region& region : entry.regions) {
            if (region.a != region.b)
                continue;
            const vec2 at = position_to_point(region.a);
            const double x = std::floor(at.x);
            if (entry.empty_as_underline) {
                // At the end of the text there is no character to read, so the marker takes the
                // width of a space.
                const char32_t c = region.a < storage().size() ? storage().char_at(region.a) : U' ';
                const double w = measure(&c, &c + 1);
                const double y = at.y + font_height;
                canvas.draw_line({x, y}, {x + w, y}, entry.second_colour);
                canvas.draw_line({x, y + 1}, {x + w, y + 1}, entry.second_colour);
            } else {
                // Two adjacent lines, at x - 1 and x, make a bar two pixels wide around the
                // position.
                canvas.draw_line({x, at.y}, {x, at.y + font_height}, entry.second_colour);
                canvas.draw_line({x - 1, at.y}, {x - 1, at.y + font_height}, entry.second_colour);
            }
        }
    }

    // 14. Fold icons.
    if (!scaled && r.fold_icon) {
        const vec2 size = fold_icon_size(font_height);
        const rect equals = font.glyph_bounds('=');
        // The icon is centred on the middle of the equals sign, not of the line. With a font
        // height of 20 the icon is 17 by 7; if the sign spans 8 to 12, the middle is 10 and the
        // icon starts floor(10 - 3.5) = 6 below the top of the box. The lower limit of 0 keeps it
        // from starting above the box.
        const double middle = (equals.y0 + equals.y1) / 2;
        for (const rect& box : collector.fold_boxes) {
            const double x = std::round(box.x0 + (box.x1 - box.x0 - size.x) / 2);
            const double y = std::round(box.y0 + std::floor(std::max(0.0, middle - size.y / 2)));
            r.fold_icon({x, y, x + size.x, y + size.y}, g.fold_marker.to_rgba8());
        }
    }

    // 15. Highlights that only underline.
    for (const highlight_entry& h : highlights)
        if (!visible(h.style.foreground) && h.style.underline != underline_kind::none)
            underline_regions(*this, canvas, area, h.regions, h.style.base_foreground.to_rgba8(),
                              h.style.underline, scaled);
}
