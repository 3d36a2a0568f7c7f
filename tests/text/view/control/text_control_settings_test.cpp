// The settings layers of a text control after its syntax changes, and its text accessors.
#include "support/temp_dir.h"
#include "text/buffer/support/view_fixture.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace resources_test {
namespace {

using test_support::write_file;

// Each file stores its own name as the value of its keys, so an answer tells which layer won. "k"
// is in all five files, while the other keys are left out of some of them to show what lies
// underneath.
class text_control_settings : public resource_fixture {
protected:
    void SetUp() override {
        write_file(dir / "p/Default/Base File.velvane-settings",
                   R"({"k": "base", "s": "base", "p": "base"})");
        write_file(dir / "p/Default/Preferences.velvane-settings",
                   R"({"k": "prefs", "s": "prefs", "p": "prefs"})");
        write_file(dir / "p/Default/Test.velvane-settings",
                   R"({"k": "syntax", "s": "syntax", "w": "syntax"})");
        write_file(dir / "p/Default/Widget.velvane-settings", R"({"k": "widget", "w": "widget"})");
        write_file(dir / "p/Default/Widget - Theme.velvane-settings", R"({"k": "theme"})");
        mount({{"Packages/", dir / "p", {}}});
    }
    std::string answer(const SP<settings>& values, const char* key) {
        std::string out = "<none>";
        values->get_string(key, out);
        return out;
    }
    settings_loader settings_files{loader, nullptr};
    view_fixture f{U"x"};
};

TEST_F(text_control_settings, layers_rebuilt_for_a_syntax_keep_the_widget_files_on_top) {
    text_control_init_data init;
    init.parts = &standard_text_control_parts();
    init.settings = &settings_files;
    SP<skyline_text_control> text = make_sp<skyline_text_control>(f.view.get(), init);

    struct row {
        const char* key;
        const char* widget_field;
        const char* plain_view;
    };
    // For the widget, "k" comes from the theme's file and "w" from the widget file, both ahead of
    // the syntax. "s" is in neither of them and falls through to the syntax file, and "p" falls
    // one layer further to the preferences.
    const row rows[] = {
        {"k", "theme", "syntax"},
        {"w", "widget", "syntax"},
        {"s", "syntax", "syntax"},
        {"p", "prefs", "prefs"},
    };
    // The path with its extension and the path without it both have to lead to
    // Test.velvane-settings. No syntax file is written: the path alone names the settings.
    for (const char* syntax : {"Packages/Default/Test.velvane-syntax", "Packages/Default/Test"}) {
        SP<settings> widget = make_sp<settings>();
        // Parents added earlier win over later ones, so the theme's file goes in before the
        // general widget file. Both have to be there before the call that rebuilds the layers
        // around them.
        widget->add_parent(settings_files.load("Widget - Theme.velvane-settings"));
        widget->add_parent(settings_files.load("Widget.velvane-settings"));
        text->load_settings_files(widget, syntax);
        SP<settings> plain = make_sp<settings>();
        text->load_settings_files(plain, syntax);
        for (const row& r : rows) {
            EXPECT_EQ(answer(widget, r.key), r.widget_field) << syntax << " " << r.key;
            EXPECT_EQ(answer(plain, r.key), r.plain_view) << syntax << " " << r.key;
        }
        // The three are the syntax file, the preferences and the base file.
        EXPECT_EQ(plain->parents().size(), 3u) << "none of the widget files";
        EXPECT_TRUE(syntax_is(widget, syntax));
    }
    EXPECT_FALSE(syntax_is(make_sp<settings>(), "Packages/Default/Test"));
    SP<settings> values = make_sp<settings>();
    text->load_settings_files(values, "Packages/Default/Test.velvane-syntax");
    EXPECT_FALSE(syntax_is(values, "Packages/Default/test.velvane-syntax")) << "case counts";
    // The two spellings load the same layers but still count as different syntaxes.
    EXPECT_FALSE(syntax_is(values, "Packages/Default/Test")) << "the whole path";
}

TEST_F(text_control_settings, set_text_forgets_the_old_text) {
    SP<skyline_text_control> text = make_sp<skyline_text_control>(
        f.view.get(), text_control_init_data{.parts = &standard_text_control_parts()});
    text->set_text("first\nline", false);
    f.buffer->undo(f.view.get());
    EXPECT_NE(text->text(), "x") << "undo cannot bring back the text before";
    text->set_text("ünïcode", true);
    EXPECT_EQ(text->text(), "ünïcode");
    const auto& regions = f.view->selection()->regions().regions;
    ASSERT_EQ(regions.size(), 1u);
    // Positions count characters, not bytes: the text has 7 characters but takes 9 bytes in UTF-8.
    // Taking the larger and the smaller end leaves the direction of the selection open.
    EXPECT_EQ(std::max(regions[0].a, regions[0].b), 7);
    EXPECT_EQ(std::min(regions[0].a, regions[0].b), 0);
}

} // namespace
} // namespace resources_test
