// The colour-scheme manager over mounted package folders: sharing, fallbacks to the default
// scheme with an error each time, moved schemes, and dropping cached schemes on file changes.
#include "core/concurrency/clock.h"
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "core/json/json_value.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "text/syntax/schemes/styler_manager.h"
#include "text/view/notify/notification_manager.h"
#include "ui/resources/appearance/named_listeners.h"
#include "ui/resources/settings_loader/notification_target.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Collects error messages in order for as long as it lives. Construction makes it the process-wide
// target and destruction sets that target to null, not to an earlier one, so two of these must not
// overlap.
struct recorded_errors final : notification_target {
    recorded_errors() { set_process_notification_target(this); }
    ~recorded_errors() override { set_process_notification_target(nullptr); }
    void errorMessage(substring text) override { messages.push_back(text.to_string()); }
    std::vector<std::string> messages;
};

// Named listeners cannot be removed, so one counter serves every test.
int reload_notices() {
    // The listener is added on the first call, so a test has to call this once before the change
    // it wants to count. The lambda holds its own reference to the counter. The count runs on from
    // test to test, hence the comparisons with a value taken beforehand.
    static std::shared_ptr<int> count = [] {
        auto counter = std::make_shared<int>(0);
        add_named_listener(substring("reload_file_settings"), [counter](const value&) { ++*counter; });
        return counter;
    }();
    return *count;
}

// The two texts have different backgrounds, 0x10 and 0x40 in red, so a test can tell from the
// loaded style which of them was read.
const std::string scheme =
    R"j({"globals": {"background": "#102030"}, "rules": [{"scope": "string", "foreground": "#ff0000"}]})j";
const std::string plist =
    "<plist><dict><key>settings</key><array><dict><key>settings</key><dict>"
    "<key>background</key><string>#405060</string></dict></dict></array></dict></plist>";

class styler_manager_test : public resources_test::resource_fixture {
public:
    // Writes the files first and then mounts the folder as "Packages/". A name such as
    // "A/Foo.tmTheme" is thus requested as "Packages/A/Foo.tmTheme". The broken-scheme test
    // rewrites a file later and calls rescan_all() before loading it again.
    void write_packages(const std::vector<std::pair<std::string, std::string>>& files) {
        for (const auto& [name, text] : files)
            test_support::write_file(root + "/" + name, text);
        mount({{"Packages/", root, {}}});
    }

    const std::string root = dir / "packages";
};

} // namespace

TEST_F(styler_manager_test, views_share_the_scheme_but_not_the_cache) {
    write_packages({{"A/Blue.velvane-color-scheme", scheme}});
    StylerManager manager(loader);
    SP<Styler> first = manager.load_color_scheme("Packages/A/Blue.velvane-color-scheme");
    SP<Styler> second = manager.load_color_scheme("Packages/A/Blue.velvane-color-scheme");
    // Each view gets its own Styler with its own cache, while the rules and resolved styles behind
    // it are one object for the same path.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(&first->selector_styler(), &second->selector_styler());
    EXPECT_FLOAT_EQ(first->selector_styler().globals.background.r, 0x10 / 255.0f);

    // An empty path is not an error: it gives the rules of the default scheme.
    SP<Styler> none = manager.load_color_scheme("");
    EXPECT_EQ(&none->selector_styler(), &manager.default_styler()->selector_styler());
}

TEST_F(styler_manager_test, broken_scheme_gives_the_default_one_box_and_is_retried) {
    // A number stands where a rule map is expected. It is the 12th character of the text, which is
    // the column in the message below, counted from one.
    write_packages({{"A/Broken.velvane-color-scheme", R"j({"rules": [1]})j"}});
    // Both the time and the queue are driven by hand, so the test decides when two seconds have
    // passed and when a waiting box is shown.
    manual_tick_clock box_clock{50000};
    work_queue box_queue{box_clock};
    manual_queue_runner box_runner{box_queue};
    std::vector<std::string> boxes;
    NotificationManager notifications(false, box_queue,
                                      [&](const std::string& text) { boxes.push_back(text); });
    set_process_notification_target(&notifications);
    StylerManager manager(loader);
    const SelectorStyler* fallback = &manager.default_styler()->selector_styler();
    const std::string path = "Packages/A/Broken.velvane-color-scheme";
    // Three failures at the same clock time. Each returns the fallback rules, but the equal
    // messages fall within the repeat interval and give a single box.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SP<Styler> styler = manager.load_color_scheme(path);
        EXPECT_EQ(&styler->selector_styler(), fallback);
        EXPECT_TRUE(styler->selector_styler().globals.appearance.empty());
    }
    // Boxes are delivered through the queue, so the list is complete only after it has run.
    box_runner.run_until_idle();
    const std::string message = "Error loading colour scheme Packages/A/Broken.velvane-color-scheme: rules "
                                "must be maps at line 1 column 12";
    EXPECT_EQ(boxes, std::vector<std::string>{message}) << "one box for requests within two seconds";

    // Moves past the repeat interval so that an equal message may be shown again. The second box
    // proves that the failed load was tried anew and that the fallback was not cached under this
    // path.
    box_clock.advance(NotificationManager::repeat_interval_ms);
    manager.load_color_scheme(path);
    box_runner.run_until_idle();
    EXPECT_EQ(boxes.size(), 2u) << "a later request reads the files again and fails again";

    test_support::write_file(root + "/A/Broken.velvane-color-scheme", scheme);
    rescan_all();
    SP<Styler> mended = manager.load_color_scheme(path);
    EXPECT_NE(&mended->selector_styler(), fallback);
    // The target is a pointer to a local object and has to be cleared before that object goes out
    // of scope.
    set_process_notification_target(nullptr);
}

TEST_F(styler_manager_test, a_change_drops_every_scheme_of_that_stem_once) {
    write_packages({{"A/Foo.tmTheme", plist},
                    {"B/Foo.velvane-color-scheme", scheme},
                    {"B/Other.velvane-color-scheme", scheme}});
    StylerManager manager(loader);
    // These three handles keep the old schemes alive to the end of the test. A newly loaded scheme
    // then cannot get the address of a dropped one, which the comparisons of addresses below rely
    // on.
    SP<Styler> theme = manager.load_color_scheme("Packages/A/Foo.tmTheme");
    SP<Styler> json = manager.load_color_scheme("Packages/B/Foo.velvane-color-scheme");
    SP<Styler> other = manager.load_color_scheme("Packages/B/Other.velvane-color-scheme");
    const int before = reload_notices();

    loader.notify_begin_changes();
    // The User folder holds no such file in this test; the stem "Foo" is what counts. It drops the
    // .tmTheme in A as well as the .velvane-color-scheme in B and leaves "Other" cached.
    loader.notify_file_modified(substring("Packages/User/Foo.velvane-color-scheme"));
    loader.notify_end_changes();
    // Two cached schemes were dropped, but listeners hear of the change once.
    EXPECT_EQ(reload_notices(), before + 1);

    EXPECT_NE(&manager.load_color_scheme("Packages/A/Foo.tmTheme")->selector_styler(),
              &theme->selector_styler());
    EXPECT_NE(&manager.load_color_scheme("Packages/B/Foo.velvane-color-scheme")->selector_styler(),
              &json->selector_styler());
    EXPECT_EQ(&manager.load_color_scheme("Packages/B/Other.velvane-color-scheme")->selector_styler(),
              &other->selector_styler());

    loader.notify_file_modified(substring("Packages/B/Foo.txt"));
    EXPECT_EQ(reload_notices(), before + 1) << "other files are not watched";
    manager.reload(substring("Packages/X/Nothing.tmTheme"));
    EXPECT_EQ(reload_notices(), before + 2) << "fired whether or not anything was cached";
}

TEST_F(styler_manager_test, moved_schemes_load_from_the_legacy_package) {
    // The file exists only in the legacy package, so a successful load has to come from there and
    // not from the path requested.
    write_packages({{"Color Scheme - Legacy/Old Moss.tmTheme", plist}});
    StylerManager manager(loader, {"Packages/Color Scheme - Default/Old Moss.tmTheme"});
    recorded_errors errors;
    test_support::log_capture log;
    // Differs in letter case from the entry in the moved list, in the folders and in the
    // extension, and must still be recognised as that entry. The log repeats the path as it was
    // requested.
    const std::string requested = "packages/color scheme - default/Old Moss.TMTHEME";
    SP<Styler> styler = manager.load_color_scheme(requested);
    EXPECT_TRUE(errors.messages.empty());
    // 0x40 is the red of the plist's background, which shows that the legacy file was read and not
    // the default scheme.
    EXPECT_FLOAT_EQ(styler->selector_styler().globals.background.r, 0x40 / 255.0f);
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "\"" + requested +
                               "\" is no longer maintained and is now part of \"Color Scheme - Legacy\""});
    EXPECT_EQ(&manager.load_color_scheme(requested)->selector_styler(), &styler->selector_styler())
        << "cached under the path as requested";
    // The second load comes from the cache, so the note about the move is not repeated.
    EXPECT_EQ(log.lines().size(), 1u);
}
