// The update window over fake operations: its states, buttons and keys, and the opening of it by
// the automatic check.
#include "corvane/app/self_update/update_dialog.h"

#include <gtest/gtest.h>

#include "corvane/app/self_update/secondary_window_fixture.h"
#include "platform/px_event.h"
#include "support/temp_dir.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/toggles/checkbox_control.h"

namespace {

// Drives the update window and the automatic check with fake operations that record each request
// and leave its completion to the test. A test opens the window with or without a known update,
// sends keys or presses the primary button, then calls check_done or download_done to move it on.
// state() flattens what is shown into one string to compare. A closed window leaves the shared
// list after a pump, so the tests pump before they look there.
update_info announced(int latest, bool manual = false) {
    update_info info;
    info.latest_version = latest;
    info.manifest_host = "m";
    info.manifest_path = "/m";
    info.update_host = "u";
    info.update_path = "/u";
    info.update_url = "https://example.invalid/2080";
    info.manual_update = manual;
    return info;
}

// Disabled is a bit among the control's attributes, so the other bits must be masked off.
bool enabled(const button_control& b) {
    return (b.attributes() & theme_attribute::disabled) == 0;
}

px_event_t key(int32_t code) {
    px_event_t e(px_event_key, nullptr);
    e.key.down = true;
    e.key.key_code = code;
    return e;
}

class update_window_test : public secondary_window_fixture {
public:
    void SetUp() override {
        secondary_window_fixture::SetUp();
        // main_window is read when the window asks for it, not when the lambda is made.
        shell.get_parent_window = [this] { return main_window; };
        shell.list = &list;
        shell.factory = factory.get();
        // Neither folder is filled with anything, so an install started from this shell finds no
        // installer and takes the error path.
        shell.install_folder = dir / "install";
        shell.update_folder = dir / "update";
        shell.public_key = "00";
        shell.on_periodic_check_changed = [this](bool on) { periodic.push_back(on); };
        // Answers true inside the call, so the install goes on before on_primary or the key event
        // returns.
        shell.prepare_restart = [this](std::function<void(bool)> then) {
            ++restarts;
            then(true);
        };
        shell.show_error = [this](const std::string& text) { errors.push_back(text); };
        shell.exit_now = [this] { ++exits; };
        shell.services.check = [this](const std::string& host, const std::string& path,
                                      std::function<void(result<update_info>)> done) {
            checks.push_back(host + path);
            // Kept and not called, so the window stays in its checking state until the test
            // answers. A later check replaces it.
            check_done = std::move(done);
            return std::function<void()>([this] { ++check_cancels; });
        };
        shell.services.download =
            [this](download_update_request request, std::function<void(double)> progress,
                   std::function<void(const std::string&)> status, std::function<void(result<void>)> done) {
                // Joins one field of the manifest's address with one of the update's: "m" and "/u"
                // give "m/u", which shows that both reached the request.
                downloads.push_back(request.manifest_host + request.update_path);
                // Progress and status are reported before the call returns, so the window must be
                // ready for them while it is still starting the download.
                progress(0);
                status("Downloading\u2026");
                download_done = std::move(done);
                return std::function<void()>([this] { ++download_cancels; });
            };
        shell.services.open_url = [this](const std::string& url) { opened.push_back(url); };
    }
    // Without an update the window starts a check itself. With one it goes straight to the state
    // that update calls for.
    update_window* open(std::optional<update_info> info) {
        update_window* w = open_update_dialog_impl("Corvane", "2079", "2079", "updates.invalid",
                                                   "/check?v=2079", std::move(info), shell);
        pump();
        return w;
    }

    // The row of the state table the window shows now.
    std::string state(update_window& w) {
        return w.title_text() + "|" + w.line1_text() + "|" + w.line2_text() + "|" +
               static_cast<label_control*>(w.primary_button().first_child())->text() + "|" +
               (enabled(w.primary_button()) ? "on" : "off") + "|" +
               (enabled(w.changelog_button()) ? "on" : "off");
    }

    bool still_open() { return !list.controls().empty(); }

    test_support::temp_dir dir;
    update_shell shell;
    std::vector<bool> periodic;
    std::vector<std::string> errors, checks, downloads, opened;
    int restarts = 0, exits = 0, check_cancels = 0, download_cancels = 0;
    std::function<void(result<update_info>)> check_done;
    std::function<void(result<void>)> download_done;
};

TEST_F(update_window_test, walks_the_states_of_a_check_and_a_download) {
    update_window* w = open(std::nullopt);
    ASSERT_TRUE(w);
    ASSERT_EQ(checks.size(), 1u);
    // The window adds the current time after now=, so just the part before it can be compared.
    EXPECT_EQ(checks[0].rfind("updates.invalid/check?v=2079&now=", 0), 0u) << checks[0];
    EXPECT_EQ(state(*w),
              "Checking for Update|Current version: 2079|Latest version: checking\u2026|Download|off|off");
    // Neither button does anything while checking.
    EXPECT_FALSE(w->preview_event(key(px_key_enter)));
    EXPECT_TRUE(opened.empty());

    check_done(announced(2080));
    EXPECT_EQ(state(*w), "Update Available|Current version: 2079|Latest version: 2080|Download|on|on");
    // Enter now acts as the primary button, which is enabled, and starts the download.
    EXPECT_TRUE(w->preview_event(key(px_key_enter)));
    EXPECT_EQ(downloads, std::vector<std::string>{"m/u"});
    EXPECT_EQ(state(*w), "Update Downloading||Downloading\u2026|Install|off|on");
    EXPECT_TRUE(w->downloading());

    download_done(result<void>());
    EXPECT_EQ(
        state(*w),
        "Update Ready|Update 2079 \u2192 2080 is ready to install.|This will restart Corvane.|Install|on|on");

    // Install: the session is saved, the installer is missing, so the error box shows, the window
    // closes and Enter falls through to the release page.
    EXPECT_TRUE(w->preview_event(key(px_key_enter)));
    // Saving the session comes before the launch, so it is counted once although the launch fails.
    // exits stays 0 because the program must keep running then.
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(errors, std::vector<std::string>{"Unable to launch update installer"});
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.invalid/2080"});
    pump();
    EXPECT_FALSE(still_open());
}

TEST_F(update_window_test, shows_failures_and_the_other_states_by_their_table_rows) {
    // act opens the window and brings it to its state, handing it back through the reference.
    // shown is in the form state() gives.
    struct row {
        const char* what;
        std::function<void(update_window_test&, update_window*&)> act;
        const char* shown;
    };
    const std::vector<row> rows = {
        {"check failed",
         [](update_window_test& t, update_window*& w) {
             w = t.open(std::nullopt);
             t.check_done(error("Unable to fetch update url contents"));
         },
         "Update Check Failed|Unable to check for update:|Unable to fetch update url "
         "contents|Download|off|off"},
        {"up to date", [](update_window_test& t, update_window*& w) { w = t.open(announced(2079)); },
         "Up to Date|Current version: 2079|Latest version: 2079|Download|off|on"},
        {"download failed",
         [](update_window_test& t, update_window*& w) {
             w = t.open(announced(2080));
             w->on_primary();
             t.download_done(error("Corrupt download"));
         },
         "Update Failed|Failed to download update:|Corrupt download|Install|off|on"},
    };
    // Escape and the pump close each row's window before the next opens, so the list is empty at
    // the end. The changelog button is off just after the failed check, where no update, and so no
    // page address, is known.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        update_window* w = nullptr;
        r.act(*this, w);
        ASSERT_TRUE(w);
        EXPECT_EQ(state(*w), r.shown);
        EXPECT_TRUE(w->preview_event(key(px_key_escape)));
        pump();
    }
    EXPECT_FALSE(still_open());
}

TEST_F(update_window_test, enter_opens_the_page_when_there_is_nothing_to_download) {
    update_window* up_to_date = open(announced(2079));
    // The primary button is off when the build is up to date, so Enter goes on to the release
    // page.
    EXPECT_TRUE(up_to_date->preview_event(key(px_key_enter)));
    EXPECT_EQ(opened.size(), 1u);

    // 2080 is newer than 2079, but a manual update is not downloaded: the primary button opens the
    // page instead and the title stays.
    update_window* manual = open(announced(2080, true));
    EXPECT_TRUE(manual->on_primary());
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(downloads.empty());
    EXPECT_EQ(manual->title_text(), "Update Available");

    // A page address that is no web address is never handed to the desktop.
    update_info odd = announced(2079);
    odd.update_url = "file:///etc/passwd";
    update_window* other = open(odd);
    // The call still returns true, so the request counts as handled although nothing was opened
    // and the count stays at 2.
    EXPECT_TRUE(other->open_changelog());
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(update_window_test, escape_cancels_the_running_operations_and_closes) {
    update_window* checking = open(std::nullopt);
    EXPECT_TRUE(checking->preview_event(key(px_key_escape)));
    // Closing calls the function that the check returned when it was started.
    EXPECT_EQ(check_cancels, 1);
    pump();
    // A completion that arrives after the close is taken quietly.
    check_done(announced(2080));

    update_window* w = open(announced(2080));
    w->on_primary();
    EXPECT_TRUE(w->preview_event(key(px_key_escape)));
    // on_primary started the download, so here Escape has to call the download's canceller and not
    // the check's.
    EXPECT_EQ(download_cancels, 1);
    pump();
    EXPECT_FALSE(still_open());
    download_done(error("Corrupt download"));
}

TEST_F(update_window_test, the_periodic_switch_reports_each_toggle) {
    // Set before open(), since the checkbox takes its first state from the shell.
    shell.periodic_check = true;
    update_window* w = open(announced(2079));
    EXPECT_TRUE(w->periodic_checkbox().checked());
    w->periodic_checkbox().toggle();
    EXPECT_FALSE(w->periodic_checkbox().checked());
    w->periodic_checkbox().toggle();
    // Two entries for two toggles: setting the box while the window opens is not reported as a
    // change.
    EXPECT_EQ(periodic, (std::vector<bool>{false, true}));
}

TEST_F(update_window_test, the_automatic_check_opens_the_window_only_for_an_announced_newer_build) {
    // A fixed time is passed in, so the next due time and the now= part of the request can be
    // compared exactly.
    const std::int64_t now = 1'800'000'000;
    struct row {
        const char* what;
        update_info info;
        bool show;
        bool opens;
    };
    update_info hidden = announced(2080);
    // The build is newer, so the missing announcement alone keeps this window from opening.
    hidden.show = false;
    const row rows[] = {
        {"newer", announced(2080), true, true},
        {"same build", announced(2079), true, false},
        {"not announced", hidden, true, false},
    };
    for (const row& r : rows) {
        // 0 lies before now, so a check is due in each row.
        std::int64_t next = 0;
        checks.clear();
        check_for_update("Corvane", "2079", "2079", "updates.invalid", "/check?v=2079", shell, &next, false,
                         now);
        // The next check is set one day ahead, to 1,800,086,400, before the answer arrives, so a
        // failed or lost answer does not bring the next check forward.
        EXPECT_EQ(next, now + 86400) << r.what;
        ASSERT_EQ(checks.size(), 1u) << r.what;
        EXPECT_EQ(checks[0], "updates.invalid/check?v=2079&now=1800000000");
        // The first row's window stays open, so the count is compared with the one just before: 0
        // to 1, then 1 to 1 twice.
        const std::size_t before = list.controls().size();
        check_done(r.info);
        pump();
        EXPECT_EQ(list.controls().size(), before + (r.opens ? 1 : 0)) << r.what;
    }

    // Not due, a development build, the switch off: no request at all.
    checks.clear();
    // An hour ahead of now, so the check is not due yet.
    std::int64_t next = now + 3600;
    check_for_update("Corvane", "2079", "2079", "h", "/p", shell, &next, false, now);
    // A due time again, so in the next two calls the time is not what holds the request back. The
    // development build also leaves next at 0.
    next = 0;
    check_for_update("Corvane", "2079", "2079", "h", "/p", shell, &next, true, now);
    EXPECT_EQ(next, 0);
    set_automatic_update_check(false);
    check_for_update("Corvane", "2079", "2079", "h", "/p", shell, &next, false, now);
    // The switch is not part of the shell or the fixture, so it is turned on again for the tests
    // that follow.
    set_automatic_update_check(true);
    EXPECT_TRUE(checks.empty());
}

} // namespace
