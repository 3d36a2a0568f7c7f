#include "corvane/app/windows/secondary_window_list.h"

#include "ui/resources/theme/compiled_theme.h"
#include "ui/widgets/title_bar/title_bar_control.h"

namespace {

// The palette's background entry: the colour the main windows' title bars take their lightness from.
constexpr int32_t window_color_entry = 2;

} // namespace

control* make_secondary_window_content(control* content, theme* t) {
    auto* bar = new title_bar_control(content);
    if (t) {
        if (const auto* compiled = dynamic_cast<const compiled_theme*>(t)) {
            const rgba8 window_color = compiled->palette_color(window_color_entry);
            if (content)
                content->set_lightness_attributes(window_color);
            bar->set_lightness_attributes(window_color);
        }
        bar->set_theme(t);
    }
    return bar;
}
