/*
 * Puts a secondary window's content under a title bar and matches both to the theme: they get the
 * lightness of the same palette entry, and the bar also takes the theme itself.
 */
#include "corvane/app/windows/secondary_window_list.h"

#include "ui/resources/theme/compiled_theme.h"
#include "ui/widgets/title_bar/title_bar_control.h"

namespace {

// The palette's background entry: the colour the main windows' title bars take their lightness from.
constexpr int32_t window_color_entry = 2;

} // namespace

void style_with_window_theme(control& c, theme* t) {
    if (!t)
        return;
    // Only a compiled_theme has the palette read here; with another kind the lightness is left
    // alone.
    if (const auto* compiled = dynamic_cast<const compiled_theme*>(t))
        c.set_lightness_attributes(compiled->palette_color(window_color_entry));
    c.set_theme(t);
}

control* make_secondary_window_content(control* content, theme* t) {
    auto* bar = new title_bar_control(content);
    if (t) {
        if (const auto* compiled = dynamic_cast<const compiled_theme*>(t)) {
            if (content)
                content->set_lightness_attributes(compiled->palette_color(window_color_entry));
        }
        style_with_window_theme(*bar, t);
    }
    return bar;
}
