// Small pieces the text views and the application share: the window colours of a colour scheme and
// the minimap's scrolling.
#include "support/temp_dir.h"
#include "text/buffer/support/view_fixture.h"
#include "text/view/environment/text_control_environment.h"
#include "text/view/extras/color_scheme_globals.h"
#include "text/view/extras/skyline_minimap_control.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Writes a one-scheme package tree to disk and mounts it beside an empty cache folder. The scheme
// file is written before mount() so that it is already there when the loader takes in the folders.
class scheme_globals_test : public resources_test::resource_fixture {
public:
    scheme_globals_test() {
        std::filesystem::create_directories(dir / "cache");
        test_support::write_file(dir / "packages/User/Fixture.velvane-color-scheme",
                                 R"({"globals": {"foreground": "#102030", "background": "#f0e0d0",
                                     "accent": "#00ff00", "redish": "#ff0000"}})");
        mount({{"Packages/", dir / "packages", {}}, {"Cache/", dir / "cache", {}}});
    }
    settings_loader layers{loader, nullptr};
};

TEST_F(scheme_globals_test, the_schemes_globals_in_order) {
    text_control_environment environment(&loader, &layers, nullptr, nullptr, true);
    SP<settings> values = make_sp<settings>();
    values->set("color_scheme", value("Packages/User/Fixture.velvane-color-scheme"));
    const auto colours = color_scheme_globals(values, environment);
    // The packed value holds red in the lowest byte and alpha in the highest, so "#102030" becomes
    // 0xFF302010: the bytes read in reverse and the alpha is full.
    EXPECT_EQ(colours[0].value, 0xFF302010u) << "foreground";
    EXPECT_EQ(colours[1].value, 0xFFD0E0F0u) << "background";
    EXPECT_EQ(colours[2].value, 0xFF00FF00u) << "accent";
    EXPECT_EQ(colours[3].value, 0xFF0000FFu) << "redish";
    // The fixture's scheme gives no such colour, so the exact value is left open; a result of zero
    // would mean that nothing filled the gap.
    EXPECT_NE(colours[10].value, 0u) << "pinkish";
}

std::u32string many_lines(int n) {
    std::u32string text;
    for (int i = 0; i < n; ++i)
        text += U"x\n";
    return text;
}

TEST(minimap, follows_the_main_views_scroll_and_stays_put_for_a_short_text) {
    struct row {
        int lines;
        double scroll;
        bool moves;
    };
    for (const row& c : {row{3, 0, false}, row{400, 0, false}, row{400, 1000, true}}) {
        view_fixture f(many_lines(c.lines));
        f.view->viewport_size = {200, 160};
        SP<TextBufferView> mini = f.make_view();
        SP<skyline_minimap_control> minimap = make_sp<skyline_minimap_control>(mini, f.view);
        minimap->set_bounds({0, 0, 40, 100});
        f.view->displayed_position = {0, c.scroll};
        // The minimap reads the main view's scroll here, so the bounds and the displayed position
        // have to be set first.
        minimap->update_viewport();
        EXPECT_EQ(minimap->vertical_factor(), f.view->line_height() * 0.5);
        if (c.moves) {
            const double s = minimap->vertical_factor();
            // The minimap's own scroll range (its text height in minimap units less its 100 of
            // height) times the share of the main view's range already scrolled, capped at 1 and
            // floored. A main text 8160 high in the 160 viewport, scrolled to 1000, would give
            // 1000 / 8000 = 0.125 of the minimap's range.
            const double expected = std::floor(std::max(0.0, mini->layout_extent().y / s - 100) *
                                               std::min(1.0, c.scroll / (f.view->layout_extent().y - 160)));
            EXPECT_EQ(mini->displayed_position.y, expected);
            EXPECT_GT(mini->displayed_position.y, 0);
        } else {
            EXPECT_EQ(mini->displayed_position.y, 0) << c.lines << " lines";
        }
    }
}

} // namespace
