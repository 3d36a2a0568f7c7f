// The live loader follows its files and settings: each kind of file edited on disk reloads exactly
// what it affects, the widget settings follow the theme, and a package list that keeps changing
// is stopped by the loop guard.
#include "core/json/json_value.h"
#include "platform/loop/appearance_state.h"
#include "platform/px_appearance.h"
#include "platform/px_dialog.h"
#include "render/texture/texture_cache.h"
#include "ui/resources/app_loader/appearance_hook.h"
#include "ui/resources/appearance/named_listeners.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/app_loader_fixture.h"
#include "ui/resources/theme/compiled_theme.h"

#include <gtest/gtest.h>

namespace resources_test {
namespace {

using test_support::write_file;

std::string layer_text(const SP<settings>& layer, const char* key) {
    std::string text = "<none>";
    layer->get_string(key, text);
    return text;
}

// Starts a loader over packages on disk for every test. The widget settings and the shipped
// preferences are written before start(), so they belong to the first load and do not count as
// edits.
class resource_reloads_test : public app_loader_fixture {
protected:
    void SetUp() override {
        write_default_packages();
        write_file(dir / "shipped/Default/Widget - Default.velvane-settings", R"({"look": "default"})");
        write_file(dir / "shipped/Default/Widget - Other.velvane-settings", R"({"look": "other"})");
        write_file(dir / "shipped/Default/Preferences.velvane-settings",
                   R"({"ignored_packages": ["Tarnwick"]})");
        ASSERT_TRUE(start());
        ASSERT_TRUE(wait_ready());
    }

    // Edits on disk, then waits for the condition; the watch needs the manual clock moved on.
    template <class Done>
    bool edit(const std::string& path, const std::string& text, Done done) {
        replace_file(path, text);
        // settle() runs again at every poll, before the condition is asked, so the clock keeps
        // moving for as long as the wait lasts. The result goes back to the caller, which asserts
        // it, since the checks after an edit mean nothing if the condition was not reached.
        return pump_until([&] {
            settle();
            return done();
        });
    }

    // Every reload counted so far, to tell that an edit reloaded nothing else.
    std::vector<int> counts() { return {loader->key_binding_reloads, loader->theme_reloads}; }

    // Ends with a slash, so the tests append a file name directly.
    std::string user = dir / "data/Packages/User/";
};

TEST_F(resource_reloads_test, bindings_and_menu_reload_from_their_own_files_only) {
    if (!watching())
        GTEST_SKIP() << "needs the inotify watcher";
    // A keymap with an error: one box, the old bindings stay.
    ASSERT_TRUE(edit(user + "Default.velvane-keymap", R"([{"keys": ["ctrl+x"], "command": "user_x"},,])",
                     [&] { return !px_headless_dialogs_shown().empty(); }));
    // Taking the boxes also clears them: the mousemap error further down is again counted as one
    // box, not two.
    EXPECT_EQ(take_boxes().size(), 1u);
    EXPECT_EQ(key_commands(), std::vector<std::string>{"default_a"});
    EXPECT_EQ(counts(), (std::vector<int>{0, 0}));

    // The broken keymap was not counted as a reload, so the corrected file brings the counter from
    // 0 to 1.
    ASSERT_TRUE(edit(user + "Default.velvane-keymap", R"([{"keys": ["ctrl+x"], "command": "user_x"}])",
                     [&] { return loader->key_binding_reloads == 1; }));
    EXPECT_EQ(key_commands(), (std::vector<std::string>{"default_a", "user_x"}));

    // A mousemap with an error still replaces the bindings with what parsed.
    ASSERT_TRUE(edit(user + "Default.velvane-mousemap", R"([{"button": "button2", "command": "user_two"}])",
                     [&] { return loader->pointer_bindings().bindings.size() == 2; }));
    EXPECT_EQ(pointer_commands(loader->pointer_bindings()),
              (std::vector<std::string>{"default_click", "user_two"}));
    ASSERT_TRUE(edit(user + "Default.velvane-mousemap",
                     R"([{"button": "button3", "command": "user_three"},,])",
                     [&] { return loader->pointer_bindings().bindings.size() == 1; }));
    // The broken user file adds nothing: "user_two" is gone and "user_three" is not taken, which
    // leaves the shipped binding. A broken keymap, in contrast, leaves the earlier bindings in
    // place.
    EXPECT_EQ(pointer_commands(loader->pointer_bindings()), std::vector<std::string>{"default_click"});
    EXPECT_EQ(pointer_commands(loader->scroll_bar_pointer_bindings()),
              std::vector<std::string>{"scroll_click"});
    EXPECT_EQ(take_boxes().size(), 1u);

    ASSERT_TRUE(edit(user + "Main.velvane-menu", R"([{"id": "view", "caption": "View"}])",
                     [&] { return menu_captions().size() == 2; }));
    EXPECT_EQ(menu_captions(), (std::vector<std::string>{"File", "View"}));
    // The single key binding reload is the one from the corrected keymap; the edits to the
    // mousemap and the menu moved neither counter.
    EXPECT_EQ(counts(), (std::vector<int>{1, 0}));
    EXPECT_TRUE(take_boxes().empty());
}

TEST_F(resource_reloads_test, the_theme_reloads_for_its_sources_and_an_image_repaints) {
    if (!watching())
        GTEST_SKIP() << "needs the inotify watcher";
    // Holding the first theme keeps it alive, so a new theme cannot be given the same address and
    // the pointer comparison below is meaningful.
    const SP<compiled_theme> first = loader->current_theme();
    // Another theme's file is none of this theme's business.
    write_file(dir / "shipped/Default/Other.velvane-theme", "[]");
    ASSERT_TRUE(edit(user + "Other.velvane-theme", R"([{"class": "other_control"}])",
                     [&] { return loader->resources().exists("Packages/User/Other.velvane-theme"); }));
    // The wait above proves that the loader has seen the new file. An unwanted reload has no
    // condition to wait for, so a few more rounds give it the chance to appear before the counter
    // is checked.
    for (int i = 0; i < 5; ++i)
        settle();
    EXPECT_EQ(loader->theme_reloads, 0);

    ASSERT_TRUE(edit(dir / "shipped/Default/Default.velvane-theme", R"([{"class": "test_control"}])",
                     [&] { return loader->theme_reloads == 1; }));
    EXPECT_NE(loader->current_theme().get(), first.get());
    EXPECT_EQ(counts(), (std::vector<int>{0, 1}));

    // The image the first theme loaded is read again when it changes on disk.
    const std::uint32_t id = px_load_texture("res://Packages/Default/pic.png", nullptr, nullptr);
    // Asks the cache anew on each call, since the pixels change when the file is read again. The
    // answer is 0 while there are no pixels, so a poll simply goes on.
    auto first_pixel = [&] {
        const texture_pixels pixels = global_texture_cache().pixels(id, 0);
        return pixels.pixels ? pixels.pixels[0] : 0u;
    };
    ASSERT_TRUE(pump_until([&] { return px_texture_loaded(id); }));
    EXPECT_EQ(first_pixel(), 0xFFFF0000u);
    // The file's color is given with alpha last and the texture's has alpha first: green,
    // 0x00FF00FF here, is expected as 0xFF00FF00 below.
    write_png(dir / "shipped/Default/pic.png", 2, 2, 0x00FF00FF);
    EXPECT_TRUE(pump_until([&] {
        settle();
        return first_pixel() == 0xFF00FF00u;
    }));
    px_release_texture(id);
    // Still the one theme reload from the edit above: a changed image is read again without
    // loading the theme anew.
    EXPECT_EQ(counts(), (std::vector<int>{0, 1}));
}

TEST_F(resource_reloads_test, widget_settings_follow_the_theme_named_in_the_preferences_file) {
    if (!watching())
        GTEST_SKIP() << "needs the inotify watcher";
    // This handle is kept for the whole test. Edits and a change of theme have to reach an object
    // that was handed out earlier, without another load.
    SP<settings> widget = loader->settings_files()->load("Widget - Theme.velvane-settings");
    EXPECT_EQ(layer_text(widget, "look"), "default");
    ASSERT_TRUE(edit(dir / "shipped/Default/Widget - Default.velvane-settings", R"({"look": "edited"})",
                     [&] { return layer_text(widget, "look") == "edited"; }));

    ASSERT_TRUE(edit(user + "Preferences.velvane-settings", R"({"theme": "Other.velvane-theme"})",
                     [&] { return loader->theme_reloads == 1; }));
    // Naming the other theme in the user's preferences moves the existing handle from "Widget -
    // Default" to "Widget - Other", at the cost of exactly one theme reload.
    EXPECT_EQ(layer_text(widget, "look"), "other");
    EXPECT_EQ(loader->theme_name(), "Other.velvane-theme");
    EXPECT_EQ(counts(), (std::vector<int>{0, 1}));

    // The old theme's file no longer reaches the widgets.
    ASSERT_TRUE(edit(dir / "shipped/Default/Widget - Default.velvane-settings", R"({"look": "again"})", [&] {
        // The edited file is loaded under its own name to learn when the change has arrived.
        // Waiting on the widget handle would not work, because that one is expected to stay as it
        // is.
        return layer_text(loader->settings_files()->load("Widget - Default.velvane-settings"), "look") ==
               "again";
    }));
    EXPECT_EQ(layer_text(widget, "look"), "other");
}

TEST_F(resource_reloads_test, appearance_and_named_reloads_rerun_the_settings_without_a_needless_theme_load) {
    // Starting the loader may already have applied the settings, so the test counts from here and
    // not from zero.
    const int applied = loader->settings_applied;
    // The desktop switching between light and dark, as the platform hears of it.
    const bool dark = px_system_dark_setting();
    // Two changes are reported, first the opposite value and then the real one. Each applies the
    // settings once, and the desktop setting ends where it began.
    px_system_dark_setting_changed(nullptr, !dark);
    px_system_dark_setting_changed(nullptr, dark);
    EXPECT_EQ(loader->settings_applied, applied + 2);
    run_appearance_changed_callback();
    EXPECT_EQ(loader->settings_applied, applied + 3);
    // Whoever changed the preferences' files behind the loader's back can ask for them again.
    notify_named_listeners("reload_file_settings", value());
    EXPECT_EQ(loader->settings_applied, applied + 4);
    // A theme load might be posted to the message loop instead of running at once, so the loop is
    // pumped a few times before the counter is checked.
    for (int i = 0; i < 10; ++i)
        px_pump_message_loop(1);
    EXPECT_EQ(loader->theme_reloads, 0);

    // The value is compared with its exact case: "Enabled" turns the overlay bars off, while
    // "enabled" turns them on.
    for (const auto& [setting, expected] :
         {std::pair{"Enabled", false}, {"system", false}, {"enabled", true}}) {
        loader->preferences()->set("overlay_scroll_bars", value(setting));
        loader->preferences()->notify_changed();
        // Starts as the opposite of what is expected, so a lookup that leaves the variable
        // untouched fails the comparison.
        bool overlay = !expected;
        EXPECT_TRUE(loader->theme_settings()->get_bool("overlay_scroll_bars", overlay));
        EXPECT_EQ(overlay, expected) << setting;
    }
}

TEST_F(resource_reloads_test, a_package_list_that_keeps_changing_is_refused_and_the_old_one_kept) {
    // Changes the preferences in memory and announces it, so every call reaches the loader at once
    // and the timing depends on guard_clock alone, not on the file watcher.
    auto set_ignored = [&](const char* name) {
        loader->preferences()->set("ignored_packages", value(value::array{value(name)}));
        loader->preferences()->notify_changed();
    };
    const std::string cache = dir / "cache/Default/Ignored Packages.cache";
    // Puts a pause between the list read at the start and the first change here, so that the
    // guard's count begins with "A".
    guard_clock.advance(5000);
    set_ignored("A");
    for (int i = 0; i < 11; ++i) {
        guard_clock.advance(500);
        set_ignored(i % 2 ? "A" : "B");
    }
    // The eleven quick changes begin and end with "B", as the last index, 10, is even. That makes
    // "B" the list in force when the guard steps in.
    EXPECT_EQ(loader->ignored_packages(), std::vector<std::string>{"B"});
    EXPECT_TRUE(take_boxes().empty());

    // This is the twelfth quick change, so it is refused: the user gets one box, and both the
    // loader and the cache file keep "B".
    guard_clock.advance(500);
    set_ignored("C");
    EXPECT_EQ(take_boxes(), std::vector<std::string>{ignore_loop_message});
    EXPECT_EQ(loader->ignored_packages(), std::vector<std::string>{"B"});
    EXPECT_EQ(test_support::read_file(cache), R"(["B"])");

    // 2500 ticks after the refused attempt the guard accepts changes again, and the same list that
    // was turned away now gets through to the loader and the cache file.
    guard_clock.advance(2500);
    set_ignored("C");
    EXPECT_TRUE(take_boxes().empty());
    EXPECT_EQ(loader->ignored_packages(), std::vector<std::string>{"C"});
    EXPECT_EQ(test_support::read_file(cache), R"(["C"])");
}

} // namespace
} // namespace resources_test
