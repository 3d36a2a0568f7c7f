/*
 * Builds a window-like scene of text controls, each in its own scroll area, side by side on a
 * painted backdrop, for tests that select text with the pointer. The constructor wires fonts and
 * layouts into the environment before it creates any control from it. Tests then turn a text
 * position, or a row and column, into a window point, and read the resulting selection back as a
 * short string. The texts and areas lists run in parallel, so one index names both a control and
 * its scroll area.
 */
#include "text/view/support/selection_scene.h"

#include "platform/px_timeouts.h"
#include "render/px_render_context.h"
#include "render/text/font_factory.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/render/token_renderer.h"
#include "text/view/render/token_renderer_factory.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/support/resource_fixture.h"

#include <sstream>

namespace test_support {

namespace {

// Fixed font, size and no wrapping keep rows and columns predictable. Each call makes a new
// object, so areas do not share settings.
SP<settings> area_settings(bool gutter) {
    SP<settings> values = make_sp<settings>();
    values->set("font_face", value("DejaVu Sans Mono"));
    values->set("font_size", value(10));
    values->set("gutter", value(gutter));
    values->set("line_numbers", value(gutter));
    values->set("word_wrap", value(false));
    return values;
}

} // namespace

// Paints its full local bounds whatever rectangle is passed in, and counts the calls so a test can
// tell whether a redraw reached the backdrop.
void selection_backdrop::draw(px_render_context& context, rect) {
    ++draws;
    rect r = local_rect();
    context.draw_rect(&r, rect_style{rgba8{0xFFE8E4DC}, 0, false, {}, {}});
}

selection_scene::selection_scene(const std::vector<std::string>& area_texts, bool gutter)
    : files(px_main_queue, 1), loader(files, resources_test::package_order, ".velvane-package"),
      settings_files(loader, nullptr), environment(&loader, &settings_files, nullptr, nullptr, false),
      renderers(std::make_unique<token_renderer_factory>()), root(make_sp<selection_backdrop>()) {
    environment.views.fonts = environment.font_factory.get();
    environment.views.layouts = renderers.get();
    root->set_bounds({0, 0, width, height});
    // Leaves a margin of 10 around the areas and a gap of 10 between them. With a width of 810 and
    // two texts, column is 400 and the areas span 10 to 400 and 410 to 800.
    const double column = double(width - 10) / double(area_texts.size());
    for (size_t i = 0; i < area_texts.size(); ++i) {
        SP<skyline_widget_control> text =
            make_sp<skyline_widget_control>(environment, 1, area_settings(gutter), true);
        text->set_text(substring(area_texts[i]), false);
        SP<scroll_area_control> area = make_sp<scroll_area_control>(text.get(), text.get());
        area->set_bounds({10 + column * double(i), 10, column * double(i + 1), height - 10});
        root->add_child(area.get());
        texts.push_back(text);
        areas.push_back(area);
    }
}

selection_scene::~selection_scene() {
    for (const SP<scroll_area_control>& area : areas)
        root->remove_child(area.get());
}

// Layout coordinates are divided by the zoom before the text's window origin is added. Half a line
// height moves the point from the row's top edge to its middle, so it falls clearly inside the
// row; dx shifts it sideways.
vec2 selection_scene::point_of(size_t area, int64_t position, double dx) const {
    skyline_widget_control& text = *texts[area];
    TextBufferView& view = text.view();
    const vec2 layout = view.text_to_layout(position);
    const vec2 origin = text.window_text_origin();
    return {origin.x + layout.x / view.zoom + dx, origin.y + layout.y / view.zoom + view.line_height() / 2};
}

vec2 selection_scene::point_at(size_t area, int32_t row, int32_t column) const {
    TextBuffer& buffer = texts[area]->view().buffer();
    return point_of(area, buffer.text_point(row, column, 1));
}

// Writes anchor then caret for each region, separated by spaces, so direction stays visible: a
// caret at 3 and a backward region from 5 to 2 give "3-3 5-2".
std::string selection_scene::selection(size_t area) const {
    std::ostringstream out;
    bool first = true;
    for (const text_region& r : texts[area]->view().selection()->regions().regions) {
        out << (first ? "" : " ") << r.a << "-" << r.b;
        first = false;
    }
    return out.str();
}

} // namespace test_support
