// The clone form's inputs and the folder name drawn after the destination.
#include "corvane/client/pages/clone/clone_input.h"

#include "core/fs/path.h"
#include "core/text/unicode.h"
#include "render/text/canvas.h"
#include "render/text/unicode_font.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/builders/fields/widget_settings.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/resources/settings/settings.h"

#include <cmath>

void clone_input_control::set_suffix(std::string suffix) {
    if (suffix == suffix_)
        return;
    suffix_ = std::move(suffix);
    invalidate();
}

void clone_input_control::draw(px_render_context& context, rect clip) {
    builder_text_control::draw(context, clip);
    const view_settings& s = view().settings_record;
    UnicodeFont* font = s.layout.base_font;
    if (suffix_.empty() || !font)
        return;
    // Right after the text's end, where the next character would stand.
    const rect t = centred_text_rect(view(), float(gutter_width()), local_rect());
    const vec2 end = view().text_to_layout(view().buffer().size());
    const double scale = dpi_scale();
    const double x = std::round((t.x0 + 1) * scale) / scale + end.x - view().displayed_position.x;
    const double y = end.y + std::floor(s.layout.line_padding_top) - view().displayed_position.y;
    text_run_style style;
    style.color = placeholder_color();
    const std::u32string text = utf8_to_utf32(substring(suffix_));
    px_canvas canvas(context, false);
    font->draw(canvas, {x, y}, u32_range(text), style);
}

SP<builder_text_control> clone_input_builder::make_control(TextBufferView* view) {
    SP<builder_text_control> made =
        make_sp<clone_input_control>(view, environment->init_data(), control_flags());
    // An input outside the editing views reads the widget settings, as every other one does:
    // without settings its view has no font and the field draws no text at all.
    SP<settings> values = make_sp<settings>();
    if (environment->settings_files)
        add_widget_settings_layers(*values, *environment->settings_files);
    view->options(values, true);
    return made;
}

void clone_input_builder::update(control& existing) {
    text_builder::update(existing);
    auto* field = dynamic_cast<clone_input_control*>(&existing);
    if (!field)
        return;
    if (suffix.empty()) {
        field->set_suffix({});
        return;
    }
    const std::string folder = from_native_path(substring(text));
    const bool ends_with_separator = !folder.empty() && folder.back() == '/';
    // The platform's separator, the one the user types between folders.
    field->set_suffix(ends_with_separator ? suffix : "/" + suffix);
}
