#include "corvane/diff/merge/merge_label.h"

#include "render/text/font_options.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/phantoms/html_phantom.h"
#include "ui/resources/settings/settings.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string css_hex(color c) {
    const rgba8 p = c.to_rgba8();
    char text[16];
    if (p.alpha() == 255)
        std::snprintf(text, sizeof text, "#%02x%02x%02x", p.red(), p.green(), p.blue());
    else
        std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", p.red(), p.green(), p.blue(), p.alpha());
    return text;
}

color mix(color a, color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

html_control_style_info conflict_label_style(TextBufferView& view) {
    html_control_style_info info;
    if (const SP<settings>& values = view.attached_settings()) {
        std::vector<substring> words;
        // A value that is not a list of words adds nothing; a word after a non-word is ignored.
        values->get_string_list("font_options", words);
        for (substring word : words)
            info.font_options |= int32_t(font_option_flag(word));
    }
    const color label = view.settings_record.globals.foreground;
    const color background = mix(view.settings_record.globals.background, label, 0.15f);
    info.css = "body { border-radius: 4px; padding: 0px 4px; background-color: " + css_hex(background) +
               "; color: " + css_hex(label) + "; }" + phantom_css(view);
    return info;
}

} // namespace

std::unique_ptr<PhantomObject> make_conflict_label(TextBufferView& view) {
    auto label = std::make_unique<html_phantom>();
    label->html = "CONFLICT";
    label->format = 0;
    label->margin = {4, 0, 4, 0};
    label->document_is_own = true;
    TextBufferView* shown_in = &view;
    label->style_function = [shown_in] { return conflict_label_style(*shown_in); };
    // Styled from the start: until a settings change refreshes it, an unstyled label would take
    // the document defaults (a serif face, a white ground in a dark scheme).
    label->refresh();
    return label;
}
