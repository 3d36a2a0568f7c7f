// The view's highlights and gutter data handed to the renderer.
#include "text/view/control/text_control_highlights.h"

#include "render/texture/texture_cache.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/highlights/view_highlights.h"
#include "text/buffer/view/text_buffer_view.h"

#include <string>
#include <unordered_map>

namespace {

// Values other than 1, 2 and 3, zero and negatives included, give none, so an unexpected kind
// still draws its region, only without an underline.
underline_kind underline_of(int32_t kind) {
    switch (kind) {
    case 1:
        return underline_kind::underline;
    case 2:
        return underline_kind::stippled;
    case 3:
        return underline_kind::squiggly;
    default:
        return underline_kind::none;
    }
}

// Icon resource path to texture id, for the life of the process; main thread only.
std::unordered_map<std::string, uint32_t>& gutter_icon_textures() {
    // The map is allocated once and never deleted, so no destructor runs at exit while a late load
    // might still need the ids.
    static auto* textures = new std::unordered_map<std::string, uint32_t>();
    return *textures;
}

// Holds the view until its icon has loaded, then asks it to draw again.
void icon_loaded(uint32_t, void* user_data) {
    auto* view = static_cast<TextBufferView*>(user_data);
    // The callbacks run before the release because this reference, taken in icon_texture, may be
    // the last one holding the view.
    view->run_refresh_callbacks();
    view->release();
}

uint32_t icon_texture(TextBufferView& view, const std::string& path) {
    auto& textures = gutter_icon_textures();
    auto found = textures.find(path);
    if (found != textures.end())
        return found->second;
    // The loader is given a bare pointer, so the reference must be taken before the call;
    // icon_loaded gives it back.
    view.add_ref();
    const uint32_t id = px_load_texture(path, icon_loaded, &view);
    // The id is stored at once, while the texture may still be loading. Later calls for the same
    // path find it here and start no second load, so callers have to check px_texture_loaded
    // themselves.
    textures.emplace(path, id);
    return id;
}

} // namespace

void add_view_highlights(TextBufferView& view, line_draw_request& frame) {
    view_highlights found = build_view_highlights(view, view.visible_text_region());
    // Equal positions mean there is no bracket pair, and the frame keeps the bracket fields it
    // came with.
    if (found.brackets.a != found.brackets.b) {
        frame.bracket_open = found.brackets.a;
        frame.bracket_close = found.brackets.b;
    }
    frame.tag_open = found.open_tag;
    frame.tag_close = found.close_tag;
    for (region_highlight& h : found.regions) {
        region_draw_entry entry;
        if (h.style)
            entry.style = *h.style;
        // The fill colour is set after the optional style is copied, so it replaces the background
        // that style carried.
        entry.style.background = color::from_rgba8(h.fill_colour);
        entry.fill = h.filled != 0;
        entry.outline = h.outlined != 0;
        entry.outline_colour = h.outline_colour;
        entry.second_colour = h.outline_colour;
        entry.show_empty = h.draw_empty != 0;
        entry.empty_as_underline = h.empty_as_bar != 0;
        entry.underline = underline_of(h.underline);
        // The positions are moved out, which is why the loop takes h by mutable reference;
        // h.regions must not be read after this.
        entry.regions = std::move(h.regions.regions);
        frame.region_list.push_back(std::move(entry));
    }
}

void add_gutter_data(TextBufferView& view, gutter_inputs& in) {
    const rect shown = view.visible_rect();
    // With no visible area, both the icons and the marks in the request stay as they were and no
    // texture load is started.
    if (shown.x1 <= shown.x0 || shown.y1 <= shown.y0)
        return;
    const text_region visible = view.visible_text_region();
    for (const gutter_icon_request& request : gutter_icon_requests(view, visible)) {
        const uint32_t id = icon_texture(view, request.path);
        // An icon that is not ready is left out of this frame; the refresh callbacks run by
        // icon_loaded give it another chance.
        if (id != 0 && px_texture_loaded(id))
            in.icons.push_back({request.line_start, int32_t(id), request.tint});
    }
    in.marks = modification_marks(view, visible, in.first_marked_line);
}
