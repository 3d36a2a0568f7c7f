// Annotation notes: their colour, hover flag, measuring and the click that opens their row's popup.
#include "text/view/popup/annotation_html_control.h"

#include "platform/color_text.h"
#include "platform/pixel_snap.h"
#include "render/color_math.h"
#include "render/drawing_utils.h"
#include "render/px_render_context.h"
#include "render/text/font_glyph_cache.h"
#include "text/view/popup/popup_owner.h"
#include "ui/controls/html/px_font_factory.h"
#include "ui/html/color/css_color.h"
#include "ui/html/dom/computed_style.h"
#include "ui/html/dom/dom_node.h"
#include "ui/html/dom/html_atoms.h"
#include "ui/resources/theme/compiled_theme.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Lays out, measures and paints one annotation note, collapsed to its first line or expanded to
// the whole document. The inset from text_left ties these together: layout_for_width takes it off
// the offered width, remembers it in laid_inset_ and adds it to the laid-out extent, and draw
// shifts the document right by it. Changes of padding or inset therefore drop the layout caches
// before the next layout. Colour and fading changes just repaint. Clicks on a collapsed note
// travel up the parents to the popup_owner, which opens the row's popup.
void annotation_html_control::set_color(substring text) {
    rgba8 packed{0};
    if (!text.empty() && text[0] == '#') {
        if (!parse_color(text, packed))
            return;
    } else {
        color parsed;
        if (!parse_color_text(text, parsed))
            return;
        packed = parsed.to_rgba8();
    }
    if (packed.value == color_)
        return;
    color_ = packed.value;
    invalidate();
}

// A button event on a collapsed note is consumed once a popup_owner is found among its parents,
// even with a click count of 0, which opens nothing. Expanded notes, and notes without such a
// parent, leave the event to html_control.
bool annotation_html_control::handle_event(const px_event_t& event) {
    if (event.kind == px_event_mouse_button && !expanded) {
        for (control* c = parent(); c; c = c->parent())
            if (auto* text = dynamic_cast<popup_owner*>(c)) {
                if (event.button.click_count > 0)
                    text->add_annotation_popup(this);
                return true;
            }
    }
    return html_control::handle_event(event);
}

bool annotation_html_control::mouse_enter() {
    hover = true;
    return html_control::mouse_enter();
}

bool annotation_html_control::mouse_exit() {
    hover = false;
    return html_control::mouse_exit();
}

double annotation_html_control::text_left() const {
    // The 4 is the width of the colour bar that draw paints. With no offset and the default
    // padding of 6, the text starts 10 unscaled units in.
    return ui_scaled(4) + left_offset + left_padding_;
}

void annotation_html_control::set_left_padding(double padding) {
    if (padding == left_padding_)
        return;
    left_padding_ = padding;
    // The padding is part of the inset, so the old layout and sizes no longer hold, and the parent
    // has to learn that the note's wanted width changed.
    drop_layout_caches();
    if (parent())
        parent()->child_measure_changed(this);
    invalidate();
}

void annotation_html_control::set_has_close_button(bool has) {
    has_close_button_ = has;
    set_left_padding(ui_scaled(has ? 24 : 6));
}

void annotation_html_control::layout_for_width(double width) {
    const double inset = text_left();
    // A new inset changes every laid-out extent and measured size.
    if (inset != laid_inset_)
        drop_layout_caches();
    // 0 and infinity mean "as wide as the content wants"; a width below the inset leaves no room.
    const bool bounded = width > 0 && std::isfinite(width);
    // With a width of 200 and an inset of 10 the document gets 190. The floor of 1 matters because
    // 0 would ask for an unbounded layout.
    const double room = bounded ? std::max(1.0, width - inset) : width;
    if (room == laid_out_width())
        return;
    laid_inset_ = inset;
    html_control::layout_for_width(room);
    // The extent is in unscaled units, hence the division. The early return above keeps the inset
    // from being added a second time to the same layout.
    editable_layout().size.x += inset / ui_scale;
}

void annotation_html_control::set_faded(bool faded) {
    if (faded == faded_)
        return;
    faded_ = faded;
    invalidate();
}

rect annotation_html_control::content_rect() {
    // A negative width means not measured yet. An empty document stores 0 by 0, so it is not laid
    // out again on each call, and its height falls back to line_height below.
    if (cached_size_.x < 0) {
        // This leaves the document laid out unbounded, so code that needs the lines at the note's
        // real width has to lay out again first, as line_count and draw do.
        layout_for_width(0);
        const zarirevu::layout_result& laid = layout();
        cached_size_ = {0, 0};
        if (!laid.lines.empty()) {
            const zarirevu::document_rect& first = laid.lines.front().bounds;
            cached_size_ = {(first.x1 - first.x0) * ui_scale, (first.y1 - first.y0) * ui_scale};
        }
    }
    const double h = cached_size_.y > 0 ? cached_size_.y : line_height;
    const double left = ui_scaled(4) + left_offset + (expanded ? 0 : left_padding_);
    return {0, 0, left + cached_size_.x, h};
}

size_t annotation_html_control::line_count() {
    layout_for_width(width());
    return layout().lines.size();
}

void annotation_html_control::on_layout() {
    control* close = first_child();
    if (!close)
        return;
    const vec2 size =
        close->measure({std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()})
            .preferred;
    const rect content = content_rect();
    const double scale = dpi_scale();
    const double x = ui_scaled(8);
    // A 12 high button on a 20 high line sits at 4; one taller than the line starts at 0 instead
    // of above the note.
    const double y = std::max(0.0, (content.y1 - content.y0 - size.y) / 2);
    close->set_bounds(snap_rect_outward(scale, {x, y, x + size.x, y + size.y}));
}

measure_result annotation_html_control::measure(vec2 available) {
    // Sizes remembered for another inset (the note was expanded or moved) are stale.
    if (text_left() != laid_inset_)
        drop_layout_caches();
    // The laid-out extent already holds the bar, the offset and the padding.
    measure_result m = expanded
                           ? html_control::measure(available)
                           : html_control::measure({std::numeric_limits<double>::infinity(), available.y});
    // A document without height, such as an empty one, still takes up one text line.
    for (vec2* size : {&m.minimum, &m.maximum, &m.preferred})
        if (size->y <= 0)
            size->y = line_height;
    return m;
}

rgba8 annotation_html_control::colour_behind() {
    // Opaque black stands in when neither the popup_owner nor the control's own background gives a
    // colour.
    rgba8 behind{0xFF000000};
    for (control* c = parent(); c; c = c->parent())
        if (auto* text = dynamic_cast<popup_owner*>(c)) {
            text->text_background(behind);
            return behind;
        }
    if (!background_color(behind))
        behind = rgba8{0xFF000000};
    return behind;
}

rgba8 annotation_html_control::bar_colour() const {
    // 0 means that no override is set. When the theme gives no colour either, the returned 0 has
    // no alpha and draw leaves the bar out.
    if (color_ != 0)
        return rgba8{color_};
    // The theme's annotation colour.
    if (const auto* compiled = dynamic_cast<const compiled_theme*>(theme()))
        return compiled->palette_color(4);
    return rgba8{0};
}

namespace {

// Scales a layout rectangle to control units and moves it right by the text inset; vertically the
// document starts at the note's top.
rect annotation_box_rect(const zarirevu::document_rect& r, double scale, double left) {
    return {r.x0 * scale + left, r.y0 * scale, r.x1 * scale + left, r.y1 * scale};
}

// Rectangles that merely touch count as meeting, so nothing on the clip's edge is skipped.
bool annotation_rect_meets(const rect& a, const rect& clip) {
    return !(a.x1 < clip.x0 || a.x0 > clip.x1 || a.y1 < clip.y0 || a.y0 > clip.y1);
}

// A faded note shows its colours mixed into the colour behind it, opaque.
rgba8 annotation_shown_colour(rgba8 c, bool faded, rgba8 behind) {
    if (!faded)
        return c;
    return rgba8{blend_rgba8(100, c, behind).value | 0xFF000000u};
}

} // namespace

// Paints back to front: boxes, then each line's images and text, then the bar, then the "more"
// mark, which has to cover the end of the first line. The layout is brought to the current width
// before its lines and boxes are read.
void annotation_html_control::draw(px_render_context& context, rect clip) {
    const double left = text_left();
    layout_for_width(width());
    const zarirevu::layout_result& laid = layout();
    const double scale = ui_scale;
    const double dpi = dpi_scale();
    const rgba8 behind = colour_behind();
    // A collapsed note shows its first line only.
    const double first_bottom =
        laid.lines.empty() ? line_height : std::max(line_height, laid.lines.front().bounds.y1 * scale);
    const double bottom = expanded ? height() : first_bottom;

    rgba8 block = behind;
    const bool root_coloured = document() && document()->root() &&
                               !zarirevu::is_transparent(document()->root()->style.background_color);
    for (size_t i = 0; i < laid.boxes.size(); ++i) {
        const zarirevu::paint_box& box = laid.boxes[i];
        rect r = annotation_box_rect(box.box, scale, left);
        const rgba8 own = color_from_argb(box.background).to_rgba8();
        const rgba8 fill = annotation_shown_colour(own, faded_, behind);
        // The first box is taken as the root's background and stretched over the whole note, so
        // the bar and padding area get its colour too. block keeps the unfaded colour because the
        // mark blends it later; storing fill would fade it twice.
        if (i == 0 && root_coloured) {
            r = {0, 0, width(), height()};
            block = own;
        }
        // A box that starts below the first line ends up with no height here and is skipped by the
        // next test.
        if (!expanded)
            r.y1 = std::min(r.y1, bottom);
        if (r.y1 <= r.y0 || !annotation_rect_meets(r, clip))
            continue;
        r = snap_rect_outward(dpi, r);
        const bool rounded = box.radii[0] != 0 || box.radii[1] != 0 || box.radii[2] != 0 || box.radii[3] != 0;
        if (rounded || box.border.visible()) {
            float radii[4];
            border_style border;
            for (int k = 0; k < 4; ++k) {
                radii[k] = float(box.radii[k] * scale);
                border.side_tags[k] = std::uint32_t(box.border.styles[k]);
                border.widths[k] = float(box.border.widths[k] * scale);
                border.colors[k] = box.border.colors[k];
            }
            context.draw_rounded_rect(&r, fill, radii, &border);
        } else {
            rect_style style;
            style.color = fill;
            context.draw_rect(&r, style);
        }
    }

    const atom* img = zarirevu::predefined_atoms().img;
    const size_t shown_lines = expanded ? laid.lines.size() : std::min<size_t>(1, laid.lines.size());
    for (size_t n = 0; n < shown_lines; ++n) {
        const zarirevu::layout_line& line = laid.lines[n];
        if (line.bounds.y1 * scale < clip.y0 || line.bounds.y0 * scale > clip.y1)
            continue;
        for (const zarirevu::layout_run& run : line.runs) {
            // Runs without text may stand for elements; those that are img tags with a src
            // attribute are drawn as images, before the line's text.
            if (!run.text.empty() || !run.node || !run.node->is_element())
                continue;
            const auto* element = static_cast<const zarirevu::element_node*>(run.node);
            const substring* source = element->attribute(zarirevu::predefined_atoms().src);
            if (element->tag == img && source)
                draw_image(context, snap_rect_outward(dpi, annotation_box_rect(run.box, scale, left)),
                           *source);
        }
        for (const zarirevu::layout_run& run : line.runs) {
            if (run.text.empty() || !run.style || !run.style->font)
                continue;
            const rect r = snap_rect_outward(dpi, annotation_box_rect(run.box, scale, left));
            if (!annotation_rect_meets(r, clip))
                continue;
            text_run_style style;
            style.color =
                annotation_shown_colour(color_from_argb(run.style->color).to_rgba8(), faded_, behind);
            // The cast is unchecked, so the fonts in the document's styles have to be px_font_face
            // objects.
            static_cast<px_font_face*>(run.style->font)
                ->glyphs()
                .draw_run(context, {r.x0, r.y0}, run.text, style);
        }
    }

    // The bar keeps its own colour, faded or not.
    const rgba8 bar = bar_colour();
    if (bar.alpha() != 0) {
        rect r{0, 0, ui_scaled(4), bottom};
        rect_style style;
        style.color = rgba8{bar.value | 0xFF000000u};
        context.draw_rect(&r, style);
    }

    // Expanded notes show everything, so they get no mark. A collapsed one needs a second line or
    // one of the more_content flags.
    if (expanded || (laid.lines.size() < 2 && !more_content[0] && !more_content[1]))
        return;
    // The "more" mark: the first line fades out into the block colour, then "⏎".
    const double w = width();
    // At a scale of 1 with no reserve, a 200 wide note fades from 169 to 185 and is solid from
    // there, with the mark at 185. At a width of 40 the fade shrinks to 20 to 25, and at 30 it has
    // no width and the mark stays at 20.
    const double n = w - (right_reserve + ui_scaled(15));
    const double x = std::max(ui_scaled(20), n);
    const double f = x - ui_scaled(20) > ui_scaled(16) ? x - ui_scaled(16) : ui_scaled(20);
    const rgba8 solid = annotation_shown_colour(rgba8{block.value | 0xFF000000u}, faded_, behind);
    // Same colour with zero alpha, so the gradient changes opacity without shifting the hue.
    const rgba8 clear{solid.value & 0x00FFFFFFu};
    draw_horizontal_gradient(context, {f, 0, x, bottom}, clear, solid);
    rect rest{x, 0, w, bottom};
    rect_style style;
    style.color = solid;
    context.draw_rect(&rest, style);
    for (const zarirevu::layout_line& line : laid.lines)
        for (const zarirevu::layout_run& run : line.runs) {
            if (run.text.empty() || !run.style || !run.style->font)
                continue;
            text_run_style mark;
            mark.color =
                annotation_shown_colour(color_from_argb(run.style->color).to_rgba8(), faded_, behind);
            const double top = snap_rect_outward(dpi, annotation_box_rect(run.box, scale, left)).y0;
            static_cast<px_font_face*>(run.style->font)
                ->glyphs()
                .draw_run(context, {std::max(f, n), top}, substring("\u23CE"), mark);
            // The first text run lends the mark its font, colour and top, and one mark is enough.
            // A document without text runs gets none.
            return;
        }
}
