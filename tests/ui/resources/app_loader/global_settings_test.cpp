// The global values copied from the preferences, the cleaned ignored-package list and the guard
// against packages that keep ignoring themselves.
#include "ui/resources/app_loader/global_settings.h"

#include "core/concurrency/clock.h"
#include "core/json/json_reader.h"
#include "support/temp_dir.h"
#include "ui/controls/theme/control_settings.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/support/json_settings.h"

#include <gtest/gtest.h>

namespace {

using test_support::layer;

TEST(global_settings, absent_keys_keep_the_last_value) {
    // Both structures are process-wide, so they are reset before the first read and again at the
    // end; values left over from another test would otherwise pass for the last value that the
    // checks below expect to survive.
    ui_control_settings = {};
    global_settings = {};
    read_global_setting_values(
        *layer(R"({"smooth_scroll": false, "scroll_speed": 2, "tree_animation_enabled": 0,
                                          "enable_hexadecimal_encoding": false})"));
    EXPECT_FALSE(ui_control_settings.smooth_scroll);
    EXPECT_EQ(ui_control_settings.scroll_speed, 2.0);
    // A number is not a boolean.
    EXPECT_TRUE(global_settings.tree_animation_enabled);
    EXPECT_FALSE(global_settings.enable_hexadecimal_encoding);

    // An empty layer leaves what the first read set, so smooth_scroll stays false and scroll_speed
    // stays 2 instead of going back to the reset state.
    read_global_setting_values(*layer("{}"));
    EXPECT_FALSE(ui_control_settings.smooth_scroll);
    EXPECT_EQ(ui_control_settings.scroll_speed, 2.0);

    // The trees read the setting where the other controls read theirs.
    read_global_setting_values(*layer(R"({"tree_animation_enabled": false})"));
    // One key is copied into both structures, and the empty read that follows must not undo the
    // copy in ui_control_settings either.
    EXPECT_FALSE(global_settings.tree_animation_enabled);
    EXPECT_FALSE(ui_control_settings.tree_animation_enabled);
    read_global_setting_values(*layer("{}"));
    EXPECT_FALSE(ui_control_settings.tree_animation_enabled);
    ui_control_settings = {};
    global_settings = {};
}

TEST(global_settings, ignored_packages_drop_empty_names_and_the_two_fixed_packages) {
    // The two fixed names match without regard to case: "default" and "USER" go just as "User"
    // does, the empty name goes too, and "Foo" remains.
    EXPECT_EQ(
        ignored_packages_setting(*layer(R"({"ignored_packages": ["default", "", "User", "Foo", "USER"]})")),
        std::vector<std::string>{"Foo"});
    // A plain string is not taken as a list of one name.
    EXPECT_TRUE(ignored_packages_setting(*layer(R"({"ignored_packages": "Foo"})")).empty());
    EXPECT_TRUE(ignored_packages_setting(*layer("{}")).empty());
    // The names before the first one that is not text.
    EXPECT_EQ(ignored_packages_setting(*layer(R"({"ignored_packages": ["A", 3, "B"]})")),
              std::vector<std::string>{"A"});
}

TEST(global_settings, the_loop_guard_refuses_the_twelfth_quick_change_until_a_pause) {
    manual_tick_clock clock(100000);
    ignore_loop_guard guard(clock);
    EXPECT_TRUE(guard.accept_change());
    // The change above starts the run and is not itself quick. Eleven more at 1900 ticks apart are
    // accepted, and the next one, the twelfth quick change, is refused.
    for (int i = 0; i < 11; ++i) {
        clock.advance(1900);
        EXPECT_TRUE(guard.accept_change()) << "quick change " << i + 1;
    }
    clock.advance(1900);
    EXPECT_FALSE(guard.accept_change());
    // This attempt comes 100 ticks after the refused one and 2000 after the last accepted one,
    // which is still not a pause.
    clock.advance(100);
    EXPECT_FALSE(guard.accept_change());
    // With 2001 ticks since the last attempt the run is over. The count starts again, so another
    // change only 10 ticks later is accepted as well.
    clock.advance(2001);
    EXPECT_TRUE(guard.accept_change());
    clock.advance(10);
    EXPECT_TRUE(guard.accept_change());
}

TEST(global_settings, the_cache_is_replaced_whole_and_a_failure_is_answered) {
    test_support::temp_dir dir;
    ASSERT_TRUE(write_ignored_packages_cache(dir.path(), {"A", "b\"c"}));
    EXPECT_EQ(test_support::read_file(ignored_packages_cache_path(dir.path())), R"(["A", "b\"c"])");
    // The second list is much shorter than the first, so any bytes left from the old file would
    // show after "[]".
    ASSERT_TRUE(write_ignored_packages_cache(dir.path(), {}));
    EXPECT_EQ(test_support::read_file(ignored_packages_cache_path(dir.path())), "[]");
    // The cache folder is a file: nothing can be written below it.
    test_support::write_file(dir / "blocked", "x");
    EXPECT_FALSE(write_ignored_packages_cache(dir / "blocked", {"A"}));
}

} // namespace
