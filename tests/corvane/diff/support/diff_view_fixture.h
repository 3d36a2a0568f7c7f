// The text services a file body's panes are made with (resource and settings loaders over an empty
// package tree, DejaVu fonts, the token renderer) and a scroll area that shows a body's builder at
// a size, reconciled again on each render as the page does.
#pragma once

#include "corvane/diff/support/laid_out_text.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/support/manual_timers.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <memory>

namespace resources_test {

class diff_view_fixture : public resource_fixture {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    void SetUp() override {
        mount({{"Packages/", dir / "p", {}}});
        environment.views.fonts = environment.font_factory.get();
        environment.views.layouts = &layouts;
    }

    // The body in a scroll area of the size, laid out; a later call reconciles the same area.
    scroll_area_control& show(std::unique_ptr<control_builder> body, double width = 800,
                              double height = 400) {
        scroll_area_builder area(std::move(body));
        area.theme_class = "scroll_area_control";
        if (shown && area.can_update(shown.get())) {
            area.update(*shown);
        } else {
            shown = area.create();
            shown->set_bounds({0, 0, width, height});
        }
        shown->update_layout();
        return static_cast<scroll_area_control&>(*shown);
    }
    control* body() const { return shown ? static_cast<scroll_area_control&>(*shown).content() : nullptr; }

    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    token_renderer_factory layouts;
    manual_timers timers;
    SP<control> shown;
};

} // namespace resources_test
