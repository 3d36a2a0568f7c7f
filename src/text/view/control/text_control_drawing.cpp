// Painting the text control: backgrounds, the gutter kept at the visible left edge, the text with
// its placeholder, and the scroll shadows over the children.
#include "platform/pixel_snap.h"
#include "platform/px_timeouts.h"
#include "render/text/unicode_font.h"
#include "render/texture/texture_cache.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/highlights/view_highlights.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/storage/model/token_storage.h"
#include "text/view/control/caret_control.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/control/text_control_highlights.h"
#include "text/view/render/gutter_renderer.h"
#include "text/view/render/token_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Puts the first channel in the lowest byte: {0x11, 0x22, 0x33, 0xFF} becomes 0xFF332211. Each
// byte is widened before the shift, so the top one does not run into a sign bit.
rgba8 packed(const std::array<uint8_t, 4>& c) {
    return rgba8{uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24};
}

// Replaces the alpha byte and keeps the colour channels. alpha must not exceed 255, since higher
// bits are shifted out: 256 would come out as 0.
rgba8 with_alpha(rgba8 c, uint32_t alpha) {
    return rgba8{(c.value & 0x00FFFFFFu) | (alpha << 24)};
}

// The logical line holding pos, as (first position, position after its line feed).
std::pair<int64_t, int64_t> line_of(TokenStorage& storage, int64_t pos) {
    const int64_t row = storage.row_at(pos);
    return {storage.row_start(row), storage.row_start(row + 1)};
}

// Gives null when the view has no renderer or one of another kind; the callers here test for that
// and skip the renderer's drawing.
TokenRenderer* renderer_of(TextBufferView& view) {
    return dynamic_cast<TokenRenderer*>(view.renderer().get());
}

// Draws a loaded texture stretched over the box and tinted; nothing before it has loaded.
void draw_tinted_texture(Canvas& canvas, int32_t texture, rect box, rgba8 tint) {
    // The texture is drawn through the platform canvas's context, so on another kind of canvas
    // nothing is drawn.
    auto* platform = dynamic_cast<px_canvas*>(&canvas);
    if (!platform || texture <= 0 || !px_texture_loaded(uint32_t(texture)))
        return;
    int32_t w = 0, h = 0;
    px_texture_size(uint32_t(texture), w, h);
    rect_style style;
    style.color = tint;
    style.texture = texture;
    style.source_max = {double(w), double(h)};
    platform->context->draw_rect(&box, style);
}

// The fold placeholder's icon, loaded once for the process and kept.
uint32_t fold_icon(bool large) {
    // Both sizes are loaded on the first call, whichever is asked for, and later calls only choose
    // between the two handles.
    static const uint32_t small_icon =
        px_load_texture("res://Packages/Duduz - Uvozuzu/common/fold.png", nullptr, nullptr);
    static const uint32_t large_icon =
        px_load_texture("res://Packages/Duduz - Uvozuzu/common/fold_large.png", nullptr, nullptr);
    return large ? large_icon : small_icon;
}

// With "highlight_line" the carets' lines, else none; the lines ending a selection (and the
// carets' lines without "highlight_line").
void caret_and_selection_lines(TextBufferView& view, line_positions& carets, line_positions& selections) {
    TokenStorage& storage = view.buffer().storage();
    const bool highlight = view.settings_record.highlight_line;
    const std::vector<text_region>& regions = view.selection()->regions().regions;
    // The lines are matched to the regions by index, so the loop stops at the shorter of the two
    // lists.
    const line_list lines = caret_lines(view, view.caret_blink_phase);
    for (size_t i = 0; i < regions.size() && i < lines.size(); ++i) {
        const std::pair<int64_t, int64_t> line = line_of(storage, lines[i].first);
        // A bare caret's line goes to carets only while highlight_line is on; otherwise it joins
        // the selections' lines, so no caret's line is dropped.
        if (regions[i].a == regions[i].b)
            (highlight ? carets : selections).push_back(line);
        else
            selections.push_back(line);
    }
}

} // namespace

// Rounds the width in device pixels and converts it back, so the text's edge falls on a whole
// pixel. At scale 1.5 a width of 33.3 is 49.95 pixels, rounded to 50, which gives about 33.33.
double skyline_text_control::gutter_width() {
    const double scale = dpi_scale();
    return snap_round(view_->gutter_width() * scale) / scale;
}

// Collects what the gutter pass needs and runs it through the view's renderer. The highlights list
// is an output that draw later puts behind the text.
void skyline_text_control::draw_gutter(Canvas& canvas, rect dirty, rect, bool focused_now,
                                       std::vector<rect>& highlights) {
    TokenRenderer* renderer = renderer_of(*view_);
    if (!renderer)
        return;
    const view_settings& s = view_->settings_record;
    TokenStorage& storage = view_->buffer().storage();
    line_positions caret_lines, selection_lines;
    caret_and_selection_lines(*view_, caret_lines, selection_lines);
    gutter_inputs in;
    in.number_column_x = view_->line_numbers_width(s.line_numbers);
    // Relative numbers need one row to count from, so with several regions, or none, relative_base
    // keeps its default.
    if (s.relative_line_numbers && view_->selection()->regions().regions.size() == 1)
        in.relative_base = storage.row_at(view_->selection()->regions().regions[0].b);
    in.has_reference = view_->buffer().tracking_active();
    in.font = s.layout.base_font;
    in.deletion_marker = int32_t(deleted_line_texture_);
    in.draw_texture = draw_tinted_texture;
    add_gutter_data(*view_, in);
    default_gutter_renderer painter(s, std::move(in));
    renderer->draw_gutter(canvas, painter, dirty, s, focused_now, caret_lines, selection_lines, highlights);
}

// Paints back to front: the background fills, then the gutter, then the text or its placeholder. A
// reloading buffer gets a progress bar in place of gutter and text. Drawing happens in scrolled
// coordinates, so whatever must stay at the visible left edge is moved by scroll_x.
void skyline_text_control::draw(px_render_context& context, rect clip) {
    const view_settings& s = view_->settings_record;
    const double g = gutter_width();
    const double scroll_x = view_->displayed_position.x;
    // The text's left edge in scrolled coordinates: scrolled by 120 with a gutter of 40, the text
    // area begins at 160.
    const double x = scroll_x + g;
    // A zero value stands for a control that paints no background of its own, and the fills below
    // are skipped for it.
    const rgba8 bg = paints_background() ? packed(background_rgba(s)) : rgba8{};
    const color gutter_colour = s.background_modifier.apply(s.globals.gutter);
    const rgba8 gc = gutter_colour.to_rgba8();
    // Without fold buttons the gutter's fill stops about one scaled unit short of the text, and
    // the text's background fills that strip.
    const double separator = s.fold_buttons ? 0 : snap_round(ui_scale);
    // The largest float, not the largest double, so the edge stays finite if a coordinate is
    // narrowed to float.
    const double far = std::numeric_limits<float>::max();
    rect_style fill;
    // Two fills are needed only when a gutter is shown in a colour of its own; otherwise one fill
    // of the background covers everything.
    if (gc != bg && s.gutter) {
        if (bg.value != 0) {
            fill.color = bg;
            rect r{x - separator, -far, far, far};
            context.draw_rect(&r, fill);
        }
        fill.color = gc;
        rect r{-far, -far, x - separator, far};
        context.draw_rect(&r, fill);
    } else if (bg.value != 0) {
        fill.color = bg;
        rect r{-far, -far, far, far};
        context.draw_rect(&r, fill);
    }

    TextBuffer& buffer = view_->buffer();
    if (buffer.reloading) {
        // The bar waits half a second, so a quick reload does not flash it.
        if (buffer.reload_elapsed() > 0.5) {
            const rgba8 selection =
                s.background_modifier.apply(s.globals.selection_style.background).to_rgba8();
            // The track takes a fifth of the selection colour and four fifths of the background,
            // channel by channel: 200 over 50 gives 40 + 40 = 80.
            auto blend = [&](uint32_t shift) {
                return uint32_t(0.2 * double((selection.value >> shift) & 0xFF) +
                                0.8 * double((bg.value >> shift) & 0xFF));
            };
            // The bar is three quarters of the control's width and centred: at a width of 800 it
            // runs from 100 to 700, and a progress of 0.5 fills it up to 400.
            const double w = std::floor(0.75 * width());
            const double x0 = std::floor((width() - w) * 0.5);
            const double y0 = std::floor(height() * 0.5);
            const double h = ui_scaled(2);
            fill.color = rgba8{blend(0) | blend(8) << 8 | blend(16) << 16 | blend(24) << 24};
            rect track{x0, y0, x0 + w, y0 + h};
            context.draw_rect(&track, fill);
            fill.color = selection;
            rect done{x0, y0, x0 + w * buffer.load_progress(), y0 + h};
            context.draw_rect(&done, fill);
        }
        // Loading repaints on its own clock, not the window's animation frames.
        SP<control> keep(this);
        // The captured pointer keeps the control alive until the timeout has run. Each paint
        // during the reload arranges the next one, and the chain ends with the first paint that
        // finds the reload finished.
        px_set_timeout([keep] { keep->invalidate(); }, 16);
        // Returning here is balanced, because the context is not saved until further down.
        return;
    }

    const bool focused_now = holds_focus();
    px_canvas canvas(context, false);
    context.save(false);
    draw_background(context, canvas);
    // Half of the selection border's width, rounded. The gutter and the text are both moved down
    // by it, so their lines stay level.
    const double pad = snap_round(s.globals.selection_border_width * 0.5);
    // Behind the caret lines: from the gutter pass in its coordinates, or the view's line bands in
    // the text's.
    std::vector<rect> highlights;
    std::vector<rect> bands;
    if (s.gutter) {
        context.save(false);
        context.translate(scroll_x, pad);
        // The translation moved the drawing down by pad, so the clip's vertical ends are moved
        // back by the same amount.
        rect column{0, std::max(0.0, clip.y0 - pad), g, clip.y1 - pad};
        context.clip_rect({0, std::max(0.0, clip.y0), g, clip.y1});
        // With highlight_line on, the pass runs even for an empty column, since the text needs the
        // caret-line rectangles it hands back.
        if (column.x1 > column.x0 || s.highlight_line)
            // The band is the control's width: the caret-line rectangles handed on reach across the text.
            draw_gutter(canvas, {0, column.y0, width(), column.y1}, column, focused_now, highlights);
        context.restore();
    } else if (s.highlight_line) {
        // Without a gutter pass nothing has produced the caret-line rectangles, so the renderer is
        // asked for them directly. They go to a separate list because they need no horizontal
        // shift later.
        if (TokenRenderer* renderer = renderer_of(*view_)) {
            line_positions carets, ends;
            caret_and_selection_lines(*view_, carets, ends);
            renderer->line_bands({0, clip.y0 - pad, width(), clip.y1 - pad}, s.layout.word_wrap, carets,
                                 bands);
        }
    }

    const rect t = centred_text_rect(*view_, float(g), local_rect());
    // Unscrolled, the clip reaches pad further left, which leaves room for a selection border at
    // the first column. Once scrolled, the text is cut off exactly at the gutter.
    const double left = scroll_x == 0 ? x - pad : x;
    // The right edge is kept from falling left of the left one when the area to repaint ends
    // inside the gutter.
    context.clip_rect({left, clip.y0, std::max(left, clip.x1), clip.y1});
    const double scale = dpi_scale();
    // The text's origin is put on a whole device pixel. With t.x0 = 40.2 at scale 2, 41.2 becomes
    // 82.4 pixels, rounded to 82, and the origin is 41.
    const vec2 origin{snap_round((t.x0 + 1) * scale) / scale, pad};
    context.translate(origin.x, origin.y);

    line_draw_request frame;
    // For inverse carets, those of shape 2 are passed to the renderer with the text, moved into
    // its coordinates. The colour's alpha is scaled by the caret's own: 128 with a caret alpha of
    // 100 gives 50.
    if (view_->settings_record.inverse_caret) {
        for (const caret_entry& entry : carets) {
            const caret_control* caret = entry.caret.get();
            if (!caret || caret->shape != 2)
                continue;
            const rect b = caret->bounds();
            frame.carets.push_back(
                {{b.x0 - origin.x, b.y0 - origin.y, b.x1 - origin.x, b.y1 - origin.y},
                 with_alpha(s.globals.block_caret.to_rgba8(),
                            s.globals.block_caret.to_rgba8().alpha() * caret->alpha() / 255),
                 false,
                 with_alpha(s.globals.block_caret_border.to_rgba8(),
                            s.globals.block_caret_border.to_rgba8().alpha() * caret->alpha() / 255)});
        }
    }
    for (rect& h : highlights) {
        // Gutter rectangles start from scroll_x and the text from origin.x, so the difference is
        // added: with 120 and 161, x = 0 becomes -41. Both are already lowered by pad, so y stays
        // as it is.
        h.x0 += scroll_x - origin.x;
        h.x1 += scroll_x - origin.x;
    }
    // The view's line bands were made in the text's coordinates and must join only after the shift
    // above.
    highlights.insert(highlights.end(), bands.begin(), bands.end());
    TokenStorage& storage = view_->buffer().storage();
    // An empty buffer still goes to the renderer when there is no placeholder, so its caret line
    // and highlights are painted.
    if (storage.size() != 0 || placeholder_.empty()) {
        if (TokenRenderer* renderer = renderer_of(*view_)) {
            frame.flags = focused_now ? draw_flag::focused : 0;
            // Only the overlap of the area to repaint and the text's rectangle is requested, then
            // moved into the text's coordinates.
            const rect visible{std::max(clip.x0, t.x0), std::max(clip.y0, t.y0), std::min(clip.x1, t.x1),
                               std::min(clip.y1, t.y1)};
            frame.area = {visible.x0 - origin.x, visible.y0 - origin.y, visible.x1 - origin.x,
                          visible.y1 - origin.y};
            frame.viewport = view_->viewport_size;
            frame.settings = &s;
            frame.styler = view_->styler.get();
            frame.selections = view_->selection()->regions().regions;
            frame.line_highlights = std::move(highlights);
            add_view_highlights(*view_, frame);
            if (UnicodeFont* font = s.layout.base_font) {
                const int32_t icon = int32_t(fold_icon(font->line_height >= 44));
                // The canvas is captured by reference, so the callback must not outlive this call;
                // the icon's handle is copied.
                frame.fold_icon = [&canvas, icon](rect box, rgba8 tint) {
                    draw_tinted_texture(canvas, icon, box, tint);
                };
            }
            renderer->draw(canvas, frame);
            schedule_background_lexing();
        }
    } else if (UnicodeFont* font = s.layout.base_font) {
        text_run_style style;
        style.color = placeholder_color();
        const double extent_x = view_->renderer() ? view_->renderer()->extent().x : 0;
        font->draw(canvas, {extent_x, std::floor(s.layout.line_padding_top)}, u32_range(placeholder_), style);
    }
    context.restore();
}

rgba8 skyline_text_control::placeholder_color() const {
    const view_settings& s = view_->settings_record;
    const color fg = s.background_modifier.apply(s.globals.foreground);
    const color back = s.background_modifier.apply(s.globals.background);
    // Goes a quarter of the way from the foreground to the background: 1.0 against 0.2 gives 0.8.
    // The result is opaque, so it does not depend on what lies underneath.
    auto mix = [](float a, float b) { return a + (b - a) * 0.25f; };
    return color{mix(fg.r, back.r), mix(fg.g, back.g), mix(fg.b, back.b), 1}.to_rgba8();
}

// Shades the left edge of the text while something is scrolled out past it, and the right edge
// while there is more to scroll to. A shadow narrower than one unit is not drawn.
void skyline_text_control::draw_over(px_render_context& context, rect) {
    const view_settings& s = view_->settings_record;
    const double w = s.globals.shadow_width;
    if (w < 1)
        return;
    const double m = view_->displayed_position.x;
    context.save(false);
    // Moving by the scroll offset makes x = 0 the visible left edge for both shadows.
    context.translate(m, 0);
    const rgba8 shadow = s.background_modifier.apply(s.globals.shadow).to_rgba8();
    const double unit = ui_scaled(16);
    const double g = gutter_width();
    if (m > 0) {
        // The shadow grows with the distance scrolled and is at its strongest, 128, from one unit
        // on: with a unit of 16, scrolling by 4 gives 32.
        const uint32_t alpha = uint32_t(std::min(m / unit, 1.0) * 128);
        rect r{g, 0, g + w, height()};
        vec2 p1{g, 0}, p2{g + w, 0};
        context.draw_linear_gradient(&r, &p1, &p2, with_alpha(shadow, alpha), with_alpha(shadow, 0));
    }
    const double limit = view_->scroll_limit().x;
    const vec2 viewport = view_->viewport_size;
    // Wrapped lines have nothing to the right to hint at, and a viewport of zero size has no right
    // edge to place the shadow on.
    if (!s.layout.word_wrap && m < limit && (viewport.x != 0 || viewport.y != 0)) {
        // Fades out as the scroll nears its limit, so the shadow does not vanish in one step at
        // the end.
        const uint32_t alpha = uint32_t(std::min((limit - m) / unit, 1.0) * 128);
        const double right = g + viewport.x;
        rect r{right - w, 0, right, height()};
        vec2 p1{right - w, 0}, p2{right, 0};
        context.draw_linear_gradient(&r, &p1, &p2, with_alpha(shadow, 0), with_alpha(shadow, alpha));
    }
    context.restore();
}
