// The release-notes window: where the notes are read from, a missing file, one window per request,
// and the keys and commands that close it.
#include "corvane/app/self_update/changelog_window.h"

#include <gtest/gtest.h>

#include "core/fs/default_file_system.h"
#include "corvane/app/self_update/secondary_window_fixture.h"
#include "corvane/folders/data_folders.h"
#include "platform/px_event.h"
#include "platform/px_platform.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/controls/commands/command.h"

#include <chrono>
#include <thread>

namespace {

// Checks where the release notes are looked up and how their window opens and closes. The path
// tests are plain string work on data_folders. The window tests hand show_changelog_file a real
// file system whose results arrive through the main queue, so they pump the loop until the log or
// the window list shows the outcome. The list, shared with the base fixture, is what tells whether
// a window is open.
TEST(changelog_path, beside_the_program_or_in_the_source_tree_of_a_development_build) {
    data_folders installed;
    installed.executable_directory = "/opt/corvane";
    installed.shipped_packages_directory = "/opt/corvane/Packages";
    // An installed build uses the executable's folder alone: neither the channel name nor the
    // relative folder shows up in the result.
    EXPECT_EQ(changelog_path(installed, "stable", "/../src/corvane/release_notes/"),
              "/opt/corvane/changelog.txt");

    // Copying the installed folders keeps executable_directory set, so the changed result comes
    // from the development flag and the packages folder.
    data_folders development = installed;
    development.development_build = true;
    development.shipped_packages_directory = std::string(CORVANE_SOURCE_DIR) + "/res";
    const std::string notes = changelog_path(development, "stable", "/../src/corvane/release_notes/");
    // The parts are joined as they stand, with "stable" put before "_release_notes.html". The ".."
    // is not resolved in the text, so opening the file needs res to exist.
    EXPECT_EQ(notes, std::string(CORVANE_SOURCE_DIR) +
                         "/res/../src/corvane/release_notes/stable_release_notes.html");
    EXPECT_EQ(access(notes.c_str(), R_OK), 0) << "the source tree ships the notes";
}

class changelog_window_test : public secondary_window_fixture {
public:
    void SetUp() override {
        secondary_window_fixture::SetUp();
        // Created after the base SetUp, since it is given the platform's main queue, and released
        // in TearDown before the base takes the platform down.
        files = std::make_unique<default_file_system>(px_main_queue, 1);
    }
    void TearDown() override {
        files.reset();
        secondary_window_fixture::TearDown();
    }

    // Pumps until the condition holds, at most 10 s.
    template <class F>
    bool pump_until(F done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The condition is asked once more, so one met by the last pump before the limit still
        // counts.
        return done();
    }

    static changelog_window* find_notes(control* c) {
        if (auto* w = dynamic_cast<changelog_window*>(c))
            return w;
        // Depth first, since the list holds root controls and the notes window may sit at any
        // depth below them.
        for (control* child = c->first_child(); child; child = child->next_sibling()) {
            if (changelog_window* w = find_notes(child))
                return w;
        }
        return nullptr;
    }
    // at() throws for an index past the open windows, so a missing window ends the test instead of
    // reading past the list.
    changelog_window* notes_window(std::size_t index) { return find_notes(list.controls().at(index)); }

    test_support::temp_dir dir;
    std::unique_ptr<default_file_system> files;
};

TEST_F(changelog_window_test, a_missing_file_logs_one_line_and_opens_nothing) {
    test_support::log_capture log;
    show_changelog_file(*files, factory.get(), &list, nullptr, dir / "changelog.txt");
    const std::string expected = "changelog: unable to read " + dir / "changelog.txt";
    ASSERT_TRUE(pump_until([&] { return log.contains(expected); }));
    // One more pass after the log line gives a window opened late the chance to show up before the
    // list is checked.
    pump();
    EXPECT_TRUE(list.controls().empty());
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), expected), 1);
}

TEST_F(changelog_window_test, each_request_opens_a_window_that_escape_and_its_commands_close) {
    test_support::write_file(dir / "changelog.txt", "<h1>Build 2079</h1><p>Notes.</p>");
    show_changelog_file(*files, factory.get(), &list, nullptr, dir / "changelog.txt");
    show_changelog_file(*files, factory.get(), &list, nullptr, dir / "changelog.txt");
    // Each call reads the file on its own, and the windows appear once the reads are delivered.
    // Two entries show that the second request does not reuse the first window.
    ASSERT_TRUE(pump_until([&] { return list.controls().size() == 2; }));

    changelog_window* first = notes_window(0);
    ASSERT_TRUE(first);
    px_event_t up(px_event_key, nullptr);
    up.key.key_code = px_key_escape;
    up.key.down = false;
    EXPECT_TRUE(first->preview_event(up)); // taken, but only the key-down closes
    pump();
    EXPECT_EQ(list.controls().size(), 2u);
    px_event_t down = up;
    down.key.down = true;
    EXPECT_TRUE(first->preview_event(down));
    pump();
    // The closed window has left the list, so index 0 now means the second one and first must no
    // longer be used.
    ASSERT_EQ(list.controls().size(), 1u);

    changelog_window* second = notes_window(0);
    ASSERT_TRUE(second);
    std::vector<std::unique_ptr<command>> commands;
    second->create_commands(commands);
    std::vector<std::string> names;
    for (const auto& c : commands)
        names.push_back(c->name());
    for (const char* name : {"cancel", "close_window", "close"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // The vector belongs to the test, so the loop can go on over it after a command has closed its
    // window.
    for (const auto& c : commands) {
        if (std::string(c->name()) == "close")
            c->run(value());
    }
    pump();
    EXPECT_TRUE(list.controls().empty());
}

} // namespace
