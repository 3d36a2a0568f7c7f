// The shipped themes keep the text of the search lists (the command palette, the quick panels and
// the multi-step pickers) readable: the letters a filter matched and the plain letters reach the
// WCAG contrast of 4.5:1 against the background of an unmarked, a hovered and the marked row. The
// colours are those the themed controls end up with after the theme file is compiled and applied.
#include "core/base/color.h"
#include "platform/support/xvfb_session.h" // environment_guard
#include "render/texture/texture_cache.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/notification_target.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/shipped/shipped_theme_contrast.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/resources/support/settings_recording.h"
#include "ui/resources/theme/load/load_theme.h"
#include "ui/resources/url/resource_protocol.h"
#include "ui/resources/url/url_registry.h"
#include "ui/widgets/filter/faux_filter_label_control.h"
#include "ui/widgets/filter/filter_label_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace resources_test {
namespace {

// The source tree's packages, mounted as the program mounts its shipped packages.
class shipped_theme_contrast_test : public resource_fixture {
protected:
    shipped_theme_contrast_test() { register_resource_url_protocols(files, loader); }
    ~shipped_theme_contrast_test() override {
        clear_url_protocols();
        // Later tests find the cache as a new one is: every read answers with no data.
        global_texture_cache().set_url_reader(
            [](const std::string& url, std::unique_ptr<texture_read_callback> callback, std::size_t) {
                callback->data_read(url, nullptr, 0);
                callback->finished();
            });
    }
    void SetUp() override { mount({{"Packages/", CORVANE_SOURCE_DIR "/res", {}}}); }

    SP<compiled_theme> compile(const std::string& name) {
        SP<compiled_theme> theme = make_sp<compiled_theme>();
        int ready = 0;
        load_theme(
            theme, theme_load_request{name, "", ""}, loader,
            settings_files.load("Preferences.velvane-settings"),
            [](SP<compiled_theme>, void* count) { ++*static_cast<int*>(count); }, &ready);
        EXPECT_TRUE(pump_until([&] { return ready != 0; })) << name;
        return theme;
    }

    recording_target target;
    settings_loader settings_files{loader, &target};
};

// The background a row of the list shows: the list's own fill unless the row's band is drawn.
rgba8 row_background(compiled_theme& theme, const char* row_class, uint64_t attributes) {
    SP<themed_control> list(new themed_control);
    list->set_class("quick_panel");
    SP<themed_control> row(new themed_control);
    row->set_class(row_class);
    row->set_attribute_mask(attributes, false);
    list->add_child(row.get());
    list->set_theme(&theme);
    EXPECT_EQ(list->layer(0).opacity(), 1.0f) << row_class;
    const texture_box& band = row->layer(0);
    return band.opacity() > 0 ? band.tint() : list->layer(0).tint();
}

// One colour of text as a row draws it, and the background below it.
struct drawn_text {
    std::string what;
    rgba8 ink;
    rgba8 ground;
};

TEST_F(shipped_theme_contrast_test, search_list_text_reads_on_marked_and_unmarked_rows) {
    constexpr double wcag_text_contrast = 4.5;
    // Themed labels load their fonts; the test fonts' configuration, unlike the system's, is read
    // without leaving allocations behind for the leak check.
    test_support::environment_guard fonts({"FONTCONFIG_FILE"});
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    for (const char* theme_file : {"Corvane.velvane-theme", "Corvane Dark.velvane-theme"}) {
        const SP<compiled_theme> theme = compile(theme_file);
        ASSERT_TRUE(theme->load_errors.empty()) << theme_file;
        for (const char* row_class : {"quick_panel_row", "mini_quick_panel_row"}) {
            const rgba8 plain = row_background(*theme, row_class, 0);
            const rgba8 hovered = row_background(*theme, row_class, theme_attribute::hover);
            const rgba8 marked = row_background(*theme, row_class, theme_attribute::selected);
            std::vector<drawn_text> drawn;
            // The entry's title and its path: matched letters in a colour of their own.
            for (const char* label_class : {"quick_panel_label", "quick_panel_path_label"}) {
                SP<filter_label_control> label(new filter_label_control(false, false));
                label->set_class(label_class);
                label->set_theme(theme.get());
                const std::string name = label_class;
                // The label is told the background it is drawn on; it must be the row's.
                EXPECT_EQ(hex(label->bg()), hex(plain)) << theme_file << " " << name;
                EXPECT_EQ(hex(label->selected_bg()), hex(marked)) << theme_file << " " << name;
                drawn.push_back({name + " matched, unmarked row", label->match_fg(), plain});
                drawn.push_back({name + " matched, hovered row", label->match_fg(), hovered});
                drawn.push_back({name + " matched, marked row", label->selected_match_fg(), marked});
                drawn.push_back({name + " plain, unmarked row", label->fg(), plain});
                drawn.push_back({name + " plain, hovered row", label->fg(), hovered});
                drawn.push_back({name + " plain, marked row", label->selected_fg(), marked});
            }
            // The command palette's key bindings and hints beside the title.
            for (const char* side_class : {"quick_panel_path_label quick_panel_label key_binding",
                                           "quick_panel_path_label quick_panel_label hint"}) {
                SP<faux_filter_label_control> side(new faux_filter_label_control("ctrl+k"));
                side->set_class(side_class);
                side->set_theme(theme.get());
                const std::string name = side_class;
                EXPECT_EQ(side->opacity(), 1.0f) << theme_file << " " << name;
                drawn.push_back({name + ", unmarked row", side->own_fg(), plain});
                drawn.push_back({name + ", hovered row", side->own_fg(), hovered});
                drawn.push_back({name + ", marked row", side->selected_fg(), marked});
            }
            for (const drawn_text& text : drawn) {
                const std::string where = std::string(theme_file) + ", " + row_class + ", " + text.what;
                // Opaque on opaque: the ratio below takes no blending into account.
                EXPECT_EQ(text.ink.alpha(), 255u) << where;
                EXPECT_EQ(text.ground.alpha(), 255u) << where;
                EXPECT_GE(contrast_ratio(text.ink, text.ground), wcag_text_contrast)
                    << where << ": " << hex(text.ink) << " on " << hex(text.ground);
            }
        }
    }
}

} // namespace
} // namespace resources_test
