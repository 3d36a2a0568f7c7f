// Painting the HTML control: paint boxes, then per line images, underlines and text, each kind in
// its own batch; the broken-image picture for images that failed.
#include "ui/widgets/html/html_control.h"

#include "platform/pixel_snap.h"
#include "render/px_render_context.h"
#include "render/text/font_glyph_cache.h"
#include "render/texture/texture_cache.h"
#include "ui/html/dom/html_atoms.h"

#include <vector>

namespace {

// Paints the part of the laid-out document that meets the clip. draw brings the layout to the
// control's width, fills the boxes, then takes each line in passes, so that text lies over the
// images of its line. Positions are stored in document units; they are multiplied by ui_scale and
// snapped to device pixels before drawing. draw_image gets textures from the loader and falls back
// on one picture that all controls share through broken_image(), whose waiting list is emptied
// when that picture arrives.
rgba8 to_fill(argb_color c) {
    return color_from_argb(c).to_rgba8();
}

bool meets(const rect& a, const rect& clip) {
    // Rectangles that only share an edge still meet, so a box ending exactly at the clip is drawn.
    return !(a.x1 < clip.x0 || a.x0 > clip.x1 || a.y1 < clip.y0 || a.y0 > clip.y1);
}

rect scaled(const zarirevu::document_rect& r, double s) {
    return {r.x0 * s, r.y0 * s, r.x1 * s, r.y1 * s};
}

// The renderer may batch the draws of one kind between the two calls.
template <void (px_render_context::*begin)(), void (px_render_context::*end)()>
class batch_scope {
public:
    explicit batch_scope(px_render_context& context) : context_(context) { (context_.*begin)(); }
    ~batch_scope() { (context_.*end)(); }
    // A copy would call end a second time for a single begin.
    batch_scope(const batch_scope&) = delete;
    batch_scope& operator=(const batch_scope&) = delete;

private:
    px_render_context& context_;
};
using rect_batch = batch_scope<&px_render_context::begin_rect_batch, &px_render_context::end_rect_batch>;
using line_batch = batch_scope<&px_render_context::begin_line_batch, &px_render_context::end_line_batch>;
using glyph_batch = batch_scope<&px_render_context::begin_glyph_batch, &px_render_context::end_glyph_batch>;

// The broken-image picture, requested once per run; controls that drew while it was on its way are
// repainted when it arrives.
struct broken_image_state {
    std::uint32_t texture = 0;
    bool requested = false;
    // Counted references: a control released elsewhere in the meantime stays alive until
    // broken_image_arrived has invalidated it.
    std::vector<SP<control>> waiting;
};

broken_image_state& broken_image() {
    static broken_image_state state;
    return state;
}

void broken_image_arrived(std::uint32_t, void*) {
    // Taken out of the shared state first, so a control that joins the list while the loop runs
    // cannot disturb the iteration.
    std::vector<SP<control>> waiting = std::move(broken_image().waiting);
    broken_image().waiting.clear();
    for (const SP<control>& c : waiting)
        c->invalidate();
}

px_font_face* platform_face(const zarirevu::computed_style& style) {
    // Every face of the control's documents comes from its px_font_factory.
    return static_cast<px_font_face*>(style.font);
}

} // namespace

void html_control::draw_image(px_render_context& context, rect r, substring source) {
    std::uint32_t texture = image_loader_ ? image_loader_->get_texture(source) : 0;
    // An image still on its way shows nothing; the loader repaints the control when it arrives.
    if (!texture && image_loader_ && !image_loader_->has_failed(source))
        return;
    // Still without a texture here means that the read failed or that there is no loader.
    if (!texture) {
        broken_image_state& broken = broken_image();
        if (!broken.requested) {
            broken.requested = true;
            broken.texture = px_load_texture(broken_image_path, &broken_image_arrived, nullptr);
        }
        if (!px_texture_loaded(broken.texture)) {
            // Runs for each failed image on each draw, so a control can be listed several times;
            // that only repeats its invalidate.
            broken.waiting.emplace_back(this);
            return;
        }
        texture = broken.texture;
    }
    std::int32_t width = 0, height = 0;
    px_texture_size(texture, width, height);
    rect_style style;
    style.color = rgba8{0xFFFFFFFF};
    style.texture = std::int32_t(texture);
    // The texture's full size is the source extent, so the picture is stretched to r whatever its
    // own dimensions.
    style.source_max = {double(width), double(height)};
    context.draw_rect(&r, style);
}

void html_control::draw(px_render_context& context, rect clip) {
    // Measuring may have left the layout at another width than the one being painted.
    layout_for_width(width());
    const double scale = ui_scale;
    const double dpi = dpi_scale();
    const argb_color root = root_background();
    for (std::size_t i = 0; i < layout_.boxes.size(); ++i) {
        const zarirevu::paint_box& box = layout_.boxes[i];
        rect r = scaled(box.box, scale);
        argb_color fill = box.background;
        // The first box stands for the root. Unless its background is transparent, it fills the
        // whole control, even past the document's end, and it alone takes the background modifier.
        if (i == 0 && !zarirevu::is_transparent(root)) {
            r = {0, 0, width(), height()};
            fill = color_to_argb(background_modifier_.apply(color_from_argb(root)));
        }
        // Tested after the root box was widened; otherwise a clip below the document's end would
        // be left without background.
        if (!meets(r, clip))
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
            context.draw_rounded_rect(&r, to_fill(fill), radii, &border);
        } else {
            rect_style style;
            style.color = to_fill(fill);
            context.draw_rect(&r, style);
        }
    }
    const atom* img = zarirevu::predefined_atoms().img;
    for (const zarirevu::layout_line& line : layout_.lines) {
        // Lines are tested by height here and runs by width in visible; together they match what
        // meets does for boxes.
        if (line.bounds.y1 * scale < clip.y0 || line.bounds.y0 * scale > clip.y1)
            continue;
        auto visible = [&](const zarirevu::layout_run& run) {
            return !(run.box.x1 * scale < clip.x0 || run.box.x0 * scale > clip.x1);
        };
        {
            // The inner blocks end each batch before the next kind begins.
            rect_batch batch(context);
            for (const zarirevu::layout_run& run : line.runs) {
                // An image run carries no text and points at its element; the tag and "src" are
                // checked below.
                if (!run.text.empty() || !visible(run) || !run.node || !run.node->is_element())
                    continue;
                const auto* element = static_cast<const zarirevu::element_node*>(run.node);
                const substring* source = element->attribute(zarirevu::predefined_atoms().src);
                if (element->tag == img && source)
                    draw_image(context, snap_rect_outward(dpi, scaled(run.box, scale)), *source);
            }
        }
        {
            line_batch batch(context);
            for (const zarirevu::layout_run& run : line.runs) {
                if (run.text.empty() || !visible(run) || run.style->text_decoration != 1 || !run.style->font)
                    continue;
                const rect r = snap_rect_outward(dpi, scaled(run.box, scale));
                // Two units below the baseline, and that gap is not scaled: a top of 10, an ascent
                // of 12 and a scale of 1.5 give 10 + 18 + 2 = 30.
                const double y = r.y0 + run.style->font->ascent() * scale + 2;
                vec2 from{r.x0, y};
                vec2 to{r.x1, y};
                line_style style;
                style.color = to_fill(run.style->color);
                style.width = 1;
                context.draw_line(&from, &to, style);
            }
        }
        // Lives to the end of the iteration, so it closes before the next line's images begin.
        glyph_batch batch(context);
        for (const zarirevu::layout_run& run : line.runs) {
            if (run.text.empty() || !visible(run) || !run.style->font)
                continue;
            const rect r = snap_rect_outward(dpi, scaled(run.box, scale));
            text_run_style style;
            style.color = to_fill(run.style->color);
            // Starts at the corner of the same snapped rectangle as the underline, which keeps the
            // two aligned.
            platform_face(*run.style)->glyphs().draw_run(context, {r.x0, r.y0}, run.text, style);
        }
    }
}
