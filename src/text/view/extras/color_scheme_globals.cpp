// Reading the window colours from the colour scheme.
#include "text/view/extras/color_scheme_globals.h"

#include "text/syntax/schemes/selector_styler.h"
#include "text/syntax/schemes/styler_manager.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/resources/appearance/appearance_choice.h"
#include "ui/resources/settings/settings.h"

// Turns the colour scheme named by the settings into a fixed array of eleven window colours,
// loading the scheme through the environment's styler manager.
std::array<rgba8, 11> color_scheme_globals(const SP<settings>& values,
                                           text_control_environment& environment) {
    std::string name;
    resolve_color_scheme_setting(values, name, "Tessaly.velvane-color-scheme");
    SP<Styler> styler = environment.styler_manager->load_color_scheme(name);
    // This reference points into the styler, so styler must stay in scope until the array is
    // built.
    const scheme_globals& g = styler->selector_styler().globals;
    // Callers tell the colours apart by index alone, so this order must match the one listed in
    // the header.
    return {g.foreground.to_rgba8(), g.background.to_rgba8(), g.accent.to_rgba8(),   g.redish.to_rgba8(),
            g.orangish.to_rgba8(),   g.yellowish.to_rgba8(),  g.greenish.to_rgba8(), g.cyanish.to_rgba8(),
            g.bluish.to_rgba8(),     g.purplish.to_rgba8(),   g.pinkish.to_rgba8()};
}
