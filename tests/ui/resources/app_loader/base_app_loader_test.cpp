// Start-up of the application's resources: packages mounted in order with ignored ones hidden,
// every kind of file loaded, errors shown one box each, and the application made ready once, only
// after the theme and its textures.
#include "core/text/inline_buffer.h"
#include "platform/pixel_snap.h"
#include "platform/px_platform.h"
#include "support/log_capture.h"
#include "ui/controls/theme/control_settings.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/support/app_loader_fixture.h"
#include "ui/resources/support/zip_writer.h"
#include "ui/resources/theme/compiled_theme.h"
#include "ui/resources/url/url_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace resources_test {
namespace {

using test_support::write_file;

std::string read_resource(base_app_loader& loader, const char* path) {
    inline_buffer out;
    if (!loader.resources().read_file(path, out, 1 << 20))
        return "<none>";
    return out.str();
}

using base_app_loader_test = app_loader_fixture;

TEST_F(base_app_loader_test, start_refuses_a_configuration_it_cannot_load_from) {
    struct row {
        const char* what;
        void (*spoil)(loader_config&);
    };
    const row rows[] = {
        {"no io threads", [](loader_config& c) { c.io_threads = 0; }},
        {"too many io threads", [](loader_config& c) { c.io_threads = 257; }},
        {"no shipped packages", [](loader_config& c) { c.shipped_packages_path.clear(); }},
        {"no data folder", [](loader_config& c) { c.data_path.clear(); }},
        {"no user packages", [](loader_config& c) { c.user_packages_path.clear(); }},
        {"no cache", [](loader_config& c) { c.cache_path.clear(); }},
    };
    for (const row& r : rows) {
        loader_config c = config();
        r.spoil(c);
        EXPECT_FALSE(start(c)) << r.what;
        EXPECT_TRUE(loader->hooks.empty()) << r.what;
        EXPECT_TRUE(loader->resources().mounts().empty()) << r.what;
        stop();
    }
}

TEST_F(base_app_loader_test, a_start_loads_every_kind_and_is_ready_once_after_the_theme_textures) {
    write_default_packages();
    // Scroll bars and the menu from the user too: files of one name are combined.
    write_file(dir / "data/Packages/User/Main.velvane-menu", R"([{"id": "edit", "caption": "Edit"}])");
    write_file(dir / "data/Packages/User/Preferences.velvane-settings",
               R"({"ui_scale": 1.5, "rendering_debug": "LOG", "smooth_scroll": false})");
    ASSERT_TRUE(start());
    // The loader pointed the texture cache at its URLs; hold the theme's image back.
    auto held = std::make_unique<held_textures>("Default/pic.png");
    ASSERT_TRUE(pump_until([&] { return held->holding(); }));
    for (int i = 0; i < 20; ++i)
        px_pump_message_loop(1);
    EXPECT_EQ(loader->app_ready_calls, 0);

    held->release();
    ASSERT_TRUE(wait_ready());
    for (int i = 0; i < 10; ++i)
        px_pump_message_loop(1);
    EXPECT_EQ(loader->app_ready_calls, 1);
    EXPECT_TRUE(loader->theme_ready_at_app_ready);
    EXPECT_EQ(loader->hooks, (std::vector<std::string>{"load_state", "resources_ready", "settings_loaded"}));
    EXPECT_TRUE(loader->ready());

    EXPECT_EQ(key_commands(), std::vector<std::string>{"default_a"});
    EXPECT_EQ(pointer_commands(loader->pointer_bindings()), std::vector<std::string>{"default_click"});
    EXPECT_EQ(pointer_commands(loader->scroll_bar_pointer_bindings()),
              std::vector<std::string>{"scroll_click"});
    EXPECT_EQ(menu_captions(), (std::vector<std::string>{"File", "Edit"}));
    ASSERT_TRUE(loader->current_theme());
    EXPECT_EQ(loader->theme_name(), "Default.velvane-theme");
    EXPECT_EQ(loader->current_theme()->source_paths.back(), "Packages/Default/Default.velvane-theme");
    EXPECT_EQ(ui_scale, 1.5);
    EXPECT_TRUE(gl_debug_logging);
    EXPECT_FALSE(ui_control_settings.smooth_scroll);
    EXPECT_EQ(loader->settings_applied, 1);
    // The theme's settings sit on the preferences.
    bool overlay = true;
    EXPECT_TRUE(loader->theme_settings()->get_bool("overlay_scroll_bars", overlay));
    EXPECT_FALSE(overlay);
    EXPECT_TRUE(loader->theme_settings()->has_parent(loader->preferences()));
    // Both URL schemes read through the loader.
    inline_buffer out;
    EXPECT_TRUE(url_read_file("res://Packages/Default/Main.velvane-menu", out, 1 << 20));
    EXPECT_TRUE(take_boxes().empty());
}

TEST_F(base_app_loader_test, ui_scale_outside_its_bounds_leaves_the_scale) {
    const struct {
        const char* setting;
        double expected;
    } rows[] = {{"0.1", 0.1}, {"4", 4.0}, {"0.09", 1.0}, {"4.01", 1.0}, {"\"2\"", 1.0}, {"2", 2.0}};
    for (const auto& row : rows) {
        ui_scale = 1.0;
        write_default_packages();
        write_file(dir / "data/Packages/User/Preferences.velvane-settings",
                   std::string("{\"ui_scale\": ") + row.setting + "}");
        ASSERT_TRUE(start());
        ASSERT_TRUE(wait_ready());
        EXPECT_EQ(ui_scale, row.expected) << row.setting;
        stop();
    }
}

TEST_F(base_app_loader_test, ignored_packages_and_archives_mount_by_precedence) {
    write_default_packages();
    write_file(dir / "shipped/Hidden/a.txt", "hidden");
    write_file(dir / "shipped/Shown/a.txt", "shown");
    write_zip(dir / "shipped/Both.velvane-package", {{"a.txt", "from shipped"}});
    write_zip(dir / "data/Installed Packages/Both.velvane-package", {{"a.txt", "from data"}});
    write_zip(dir / "data/Installed Packages/Skipped.velvane-package", {{"a.txt", "skipped"}});
    write_zip(dir / "data/Installed Packages/Cased.velvane-package", {{"a.txt", "cased"}});
    write_zip(dir / "sibling/Installed Packages/Sib.velvane-package",
              {{"a.txt", "filtered out"}, {"b.velvane-settings", "{}"}});
    write_file(dir / "sibling/Packages/Loose/c.velvane-settings", "{}");
    write_file(dir / "sibling/Packages/Loose/c.txt", "filtered out");
    // A name that is not text ends the list; the empty name it leaves must not hide everything.
    const std::string cache = R"(["Hidden", "Skipped", "cased", 7, "Shown"])";
    write_file(dir / "cache/Default/Ignored Packages.cache", cache);
    // The settings agree with the cache: nothing is rescanned or written.
    write_file(dir / "data/Packages/User/Preferences.velvane-settings",
               R"({"ignored_packages": ["Hidden", "Skipped", "cased"]})");
    loader_config c = config();
    c.sibling_data_path = dir / "sibling";
    test_support::log_capture log;
    ASSERT_TRUE(start(c));
    ASSERT_TRUE(wait_ready());

    EXPECT_EQ(loader->ignored_packages(), (std::vector<std::string>{"Hidden", "Skipped", "cased"}));
    EXPECT_TRUE(log.contains("ignored_packages: [\"Hidden\", \"Skipped\", \"cased\"]"));
    EXPECT_TRUE(log.contains("zip path: " + dir / "shipped"));
    EXPECT_EQ(log.count_starting_with("ignored packages updated to: "), 0);
    EXPECT_EQ(test_support::read_file(dir / "cache/Default/Ignored Packages.cache"), cache);
    EXPECT_EQ(read_resource(*loader, "Packages/Hidden/a.txt"), "<none>");
    EXPECT_EQ(read_resource(*loader, "Packages/Shown/a.txt"), "shown");
    EXPECT_EQ(read_resource(*loader, "Packages/Both/a.txt"), "from data");
    EXPECT_EQ(read_resource(*loader, "Packages/Skipped/a.txt"), "<none>");
    // The archive comparison is exact: "cased" does not ignore Cased.
    EXPECT_EQ(read_resource(*loader, "Packages/Cased/a.txt"), "cased");
    EXPECT_EQ(read_resource(*loader, "Packages/Sib/a.txt"), "<none>");
    EXPECT_EQ(read_resource(*loader, "Packages/Sib/b.velvane-settings"), "{}");
    EXPECT_EQ(read_resource(*loader, "Packages/Loose/c.velvane-settings"), "{}");
    EXPECT_EQ(read_resource(*loader, "Packages/Loose/c.txt"), "<none>");
    EXPECT_EQ(read_resource(*loader, "Packages/Default/Main.velvane-menu"),
              R"([{"id": "file", "caption": "File"}])");
    EXPECT_EQ(loader->archives,
              (std::vector<std::string>{dir / "data/Installed Packages/Both.velvane-package",
                                        dir / "data/Installed Packages/Cased.velvane-package",
                                        dir / "sibling/Installed Packages/Sib.velvane-package"}));
}

TEST_F(base_app_loader_test, the_cached_list_hides_packages_until_the_settings_replace_it) {
    write_default_packages();
    write_file(dir / "shipped/Default/Preferences.velvane-settings", R"({"ignored_packages": ["Tarnwick"]})");
    // Seen only when the first scan does not hide Tarnwick.
    write_file(dir / "shipped/Tarnwick/Preferences.velvane-settings", R"({"ui_scale": 2})");
    test_support::log_capture log;
    // No cache: the default list.
    ASSERT_TRUE(start());
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(ui_scale, 1.0);
    EXPECT_EQ(loader->ignored_packages(), std::vector<std::string>{"Tarnwick"});
    EXPECT_EQ(log.count_starting_with("ignored packages updated to: "), 0);
    stop();

    // An empty cached list ignores nothing until the settings ask for Tarnwick again.
    write_file(dir / "cache/Default/Ignored Packages.cache", "[]");
    ASSERT_TRUE(start());
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(ui_scale, 2.0);
    EXPECT_TRUE(log.contains("ignored packages updated to: [\"Tarnwick\"]"));
    EXPECT_EQ(loader->ignored_packages(), std::vector<std::string>{"Tarnwick"});
    EXPECT_EQ(test_support::read_file(dir / "cache/Default/Ignored Packages.cache"), R"(["Tarnwick"])");
    ASSERT_TRUE(pump_until([&] {
        return read_resource(*loader, "Packages/Tarnwick/Preferences.velvane-settings") == "<none>";
    }));
}

// A box runs a loop of its own: one shown while the start is under way would hold the application
// back for as long as the user leaves it open, and every launcher that forwards to it waits.
TEST_F(base_app_loader_test, each_load_error_gets_one_box_once_the_start_has_gone_on_with_what_parsed) {
    write_default_packages();
    write_file(dir / "shipped/Other/Default.velvane-keymap",
               R"([{"keys": ["ctrl+b"], "command": "other_b"},,])");
    write_file(dir / "data/Packages/User/Default.velvane-keymap",
               R"([{"keys": ["ctrl+c"], "command": "user_c"}])");
    write_file(dir / "data/Packages/User/Main.velvane-menu", "[{\n  \"id\": }]");
    ASSERT_TRUE(start());
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(loader->boxes_at_app_ready, 0u) << "a box held the start up";
    for (int i = 0; i < 10; ++i)
        px_pump_message_loop(1);
    // The keymap and the menu load side by side: their boxes come in either order.
    std::vector<std::string> boxes = take_boxes();
    ASSERT_EQ(boxes.size(), 2u);
    std::sort(boxes.begin(), boxes.end(), [](const std::string& a, const std::string& b) {
        return a.find("keymap") != std::string::npos && b.find("keymap") == std::string::npos;
    });
    EXPECT_NE(boxes[0].find("Packages/Other/Default.velvane-keymap"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("Packages/User/Main.velvane-menu:2:"), std::string::npos) << boxes[1];
    EXPECT_EQ(key_commands(), (std::vector<std::string>{"default_a", "user_c"}));
    EXPECT_EQ(menu_captions(), std::vector<std::string>{"File"});
    EXPECT_EQ(loader->app_ready_calls, 1);
}

TEST_F(base_app_loader_test, missing_or_broken_files_still_make_the_application_ready_once) {
    struct row {
        const char* what;
        void (*spoil)(const std::string& dir);
    };
    const row rows[] = {
        {"no packages at all", [](const std::string& d) { std::filesystem::remove_all(d + "/shipped"); }},
        {"unparsable theme",
         [](const std::string& d) { write_file(d + "/shipped/Default/Default.velvane-theme", "[{,"); }},
        {"theme texture missing",
         [](const std::string& d) { std::filesystem::remove(d + "/shipped/Default/pic.png"); }},
        {"theme names a missing parent",
         [](const std::string& d) {
             write_file(d + "/shipped/Default/Default.velvane-theme", R"({"extends": "Gone.velvane-theme"})");
         }},
        {"unparsable preferences",
         [](const std::string& d) { write_file(d + "/shipped/Default/Preferences.velvane-settings", "{"); }},
        {"unreadable ignored-packages cache",
         [](const std::string& d) { write_file(d + "/cache/Default/Ignored Packages.cache", "[\"a\","); }},
    };
    for (const row& r : rows) {
        write_default_packages();
        r.spoil(dir.path());
        ASSERT_TRUE(start()) << r.what;
        ASSERT_TRUE(wait_ready()) << r.what;
        for (int i = 0; i < 10; ++i)
            px_pump_message_loop(1);
        EXPECT_EQ(loader->app_ready_calls, 1) << r.what;
        EXPECT_TRUE(loader->current_theme()) << r.what;
        stop();
        take_boxes();
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
    }
}

TEST_F(base_app_loader_test, a_cached_list_cut_short_keeps_the_names_before_it_without_empty_ones) {
    write_default_packages();
    write_file(dir / "cache/Default/Ignored Packages.cache", R"(["Gone", "", 3, "Kept"])");
    test_support::log_capture log;
    ASSERT_TRUE(start());
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(log.contains("ignored_packages: [\"Gone\"]"));
}

TEST_F(base_app_loader_test, later_pointer_bindings_win) {
    write_default_packages();
    write_file(dir / "data/Packages/User/Default.velvane-mousemap",
               R"([{"button": "button1", "count": 1, "command": "user_click"},
                   {"button": "button2", "command": "user_any"}])");
    ASSERT_TRUE(start());
    ASSERT_TRUE(wait_ready());
    const pointer_binding* click = find_pointer_binding(loader->pointer_bindings(), 1, 1, 0);
    ASSERT_TRUE(click);
    EXPECT_EQ(click->command_text, "user_click");
    const pointer_binding* any = find_pointer_binding(loader->pointer_bindings(), 2, 3, 0);
    ASSERT_TRUE(any);
    EXPECT_EQ(any->command_text, "user_any");
    EXPECT_FALSE(find_pointer_binding(loader->pointer_bindings(), 3, 1, 0));
}

} // namespace
} // namespace resources_test
