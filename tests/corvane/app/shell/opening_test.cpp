// Opening repositories made by git: what a path opens, where its tab goes, what state it starts
// with, and what the user is told when nothing opens.
#include "corvane/app/support/application_fixture.h"

#include "corvane/app_core/command_line/command_line.h"
#include "corvane/client/loop/basic_pages.h"
#include "corvane/client/messages/page_messages.h"
#include "platform/pixel_snap.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Opens real git repositories and plain folders through the application and checks the returned
// tab, the tab counts per window, the recent list and the box texts. A null tab means nothing
// opened. A test that expects a box usually queues its answer with answer_next_box before the call
// that shows it, and boxes() then hands over the texts shown since it was last asked. Work that
// finishes in the background, such as a clone or a tab's first reads, is waited for with
// pump_until.
std::string shown_path(repo_client_control* tab) {
    return tab ? tab_repository_path(*tab) : "none";
}

TEST_F(application_test, a_second_open_selects_the_tab_already_showing_the_repository) {
    auto a = make_repository();
    auto b = make_repository();
    repo_client_control* first = app->open_repository(a->path(), true);
    app->open_repository(b->path(), true);
    pump();
    ASSERT_EQ(app->windows().size(), 1u);
    ASSERT_EQ(last_root()->tabs().size(), 2u);
    // The trailing slash spells the same folder differently, so the match cannot rest on comparing
    // the given text alone. The call returns the existing tab and also selects it, although the
    // second repository's tab was opened later.
    EXPECT_EQ(app->open_repository(a->path() + "/", true), first);
    EXPECT_EQ(last_root()->tabs().size(), 2u);
    EXPECT_EQ(last_root()->selected_tab(), first);
    EXPECT_EQ(boxes(), std::vector<std::string>{}) << "opening told the user nothing";
}

TEST_F(application_test, a_folder_inside_a_repository_opens_its_root) {
    auto a = make_repository();
    // The folders are empty and two levels down, so the repository has to be found by going up
    // from the path given.
    std::filesystem::create_directories(a->path() + "/deep/er");
    repo_client_control* tab = app->open_repository(a->path() + "/deep/er", true);
    EXPECT_EQ(shown_path(tab), a->path());
}

TEST_F(application_test, a_repository_replaces_a_lone_welcome_tab_and_joins_a_repository_tab) {
    auto a = make_repository();
    auto b = make_repository();
    app->new_window();
    pump();
    // The new window starts with one welcome tab. The first repository takes its place, so the
    // count stays at 1; the second finds a repository tab there and makes it 2.
    repo_client_control* tab = app->open_repository(a->path(), true);
    pump();
    ASSERT_EQ(last_root()->tabs().size(), 1u);
    EXPECT_EQ(last_root()->tabs()[0].get(), tab);
    app->open_repository(b->path(), true);
    pump();
    EXPECT_EQ(last_root()->tabs().size(), 2u);
}

// The clone form hands its clone to the tab's clone service: without one nothing would run.
TEST_F(application_test, every_tab_can_clone) {
    auto a = make_repository();
    app->new_window();
    pump();
    app->open_repository(a->path(), true);
    // The two tabs come about in different ways, one from opening a repository and one from asking
    // for a new tab, and both need the service.
    app->new_tab();
    pump();
    ASSERT_EQ(last_root()->tabs().size(), 2u);
    for (const SP<repo_client_control>& tab : last_root()->tabs())
        EXPECT_NE(tab->service().clone_service(), nullptr);
}

TEST_F(application_test, a_recent_repository_takes_its_saved_state_and_moves_first) {
    auto a = make_repository();
    value saved = value::make_object();
    saved.members()["path"] = a->path();
    saved.members()["show_untracked_files"] = true;
    // This entry goes in first and is then pushed to index 1 by the other one, so finding it at
    // index 0 later shows that opening the repository moved it.
    app->add_recent(saved);
    value other = value::make_object();
    other.members()["path"] = "/elsewhere";
    app->add_recent(other);

    repo_client_control* tab = app->open_repository(a->path(), true);
    pump();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(app->recent()[0].members().at("path").string_value(), a->path());
    // The state is read back from the live tab, not from the recent entry, which shows that the
    // saved setting reached the tab.
    const value state = make_tab_state(*tab, tab_state_mode::full);
    EXPECT_TRUE(state.members().at("show_untracked_files").boolean_value());
}

TEST_F(application_test, a_folder_outside_any_repository_is_reported_and_opens_nothing) {
    test_support::temp_dir plain;
    answer_next_box(0);
    EXPECT_EQ(app->open_repository(plain.path(), true), nullptr);
    EXPECT_EQ(boxes(), std::vector<std::string>{plain.path() + " doesn't look like a git repository"});
    EXPECT_TRUE(app->windows().empty());
}

// The folder goes while the tab's first reads run: the user is told which repository is gone by a
// box the test answers, and the tab still closes.
TEST_F(application_test, a_repository_removed_while_its_tab_loads_is_reported_by_its_path) {
    auto repository = make_repository();
    // The path is copied because the repository object, and its folder with it, is gone by the
    // time the boxes are checked.
    const std::string path = repository->path();
    // Opening succeeds here, as the folder still exists; the failure comes from the reads that
    // follow. More than one of them may report it, so the number of boxes is left open and each
    // text is checked for the path.
    ASSERT_NE(app->open_repository(path, true), nullptr);
    repository.reset();
    ASSERT_TRUE(test_support::pump_until([] { return !px_headless_dialogs_shown().empty(); }));
    for (const std::string& text : boxes())
        EXPECT_NE(text.find(path), std::string::npos) << text;
}

TEST_F(application_test, a_bare_repository_is_reported_and_opens_nothing) {
    test_support::temp_dir bare;
    ASSERT_EQ(test_support::run_command({"git", "init", "-q", "--bare", bare.path()}).exit_code, 0);
    answer_next_box(0);
    EXPECT_EQ(app->open_repository(bare.path(), true), nullptr);
    // A bare repository gets the same text as a folder that holds no repository.
    EXPECT_EQ(boxes(), std::vector<std::string>{bare.path() + " doesn't look like a git repository"});
    EXPECT_TRUE(app->windows().empty());
}

TEST_F(application_test, a_recent_path_that_is_no_repository_asks_to_remove_it) {
    test_support::temp_dir plain;
    value stale = value::make_object();
    stale.members()["path"] = plain.path();
    app->add_recent(stale);

    // The answer -1 cancels and 0 agrees to the removal. Because the first answer leaves the entry
    // in place, the second open asks the same question again.
    answer_next_box(-1);
    EXPECT_EQ(app->open_repository(plain.path(), true), nullptr);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(app->recent().size(), 1u) << "cancel keeps the entry";

    answer_next_box(0);
    app->open_repository(plain.path(), true);
    // The texts are kept in a variable because boxes() does not hand them over twice: the box of
    // the first open is no longer among them.
    const std::vector<std::string> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0],
              plain.path() +
                  " doesn't look like a git repository.\nWould you like to remove it from the recent "
                  "repository list?");
    EXPECT_TRUE(app->recent().empty());
    EXPECT_TRUE(app->windows().empty());
}

TEST_F(application_test, a_command_line_of_the_other_safe_mode_runs_nothing) {
    auto a = make_repository();
    command_line line;
    // The action below names a repository that would open, so the safe mode setting alone is what
    // stops it. With no merge tabs in the result, the sender has nothing to wait for.
    line.safe_mode = 1;
    command_line_action open;
    open.repository = a->path();
    line.actions.push_back(open);
    answer_next_box(0);
    EXPECT_TRUE(app->handle_command_line(line).merge_tabs.empty());
    // The box comes after the command line's answer, so the sender never waits on it.
    EXPECT_TRUE(boxes().empty());
    pump();
    EXPECT_EQ(boxes(),
              std::vector<std::string>{"Safe Mode Error\n\nCorvane must be closed to enable safe mode"});
    EXPECT_TRUE(app->windows().empty());
}

// git clones a remote whose HEAD names a branch it does not have, succeeds, and checks nothing out:
// its warning reaches the user once the new repository is open.
TEST_F(application_test, a_clone_without_a_checkout_opens_and_shows_gits_warning) {
    auto source = make_repository();
    test_support::temp_dir places;
    const std::string remote = places / "remote.git";
    ASSERT_EQ(test_support::run_command({"git", "clone", "-q", "--bare", source->path(), remote}).exit_code,
              0);
    ASSERT_EQ(
        test_support::run_command({"git", "-C", remote, "symbolic-ref", "HEAD", "refs/heads/gone"}).exit_code,
        0);
    app->new_window();
    pump();
    repo_client_control* welcome = last_root()->selected_tab();
    ASSERT_NE(welcome, nullptr);
    // The form is filled in before start is posted, since the clone runs with what was entered by
    // then. The loop variable is a copy because the elements of an initializer list are const and
    // could not be moved from.
    for (clone_page_message message : {clone_page_message{clone_messages::url_edited{remote}},
                                       clone_page_message{clone_messages::destination_edited{places.path()}},
                                       clone_page_message{clone_messages::start{}}})
        welcome->post({welcome_page_message{welcome_messages::clone_form{std::move(message)}}});

    // Only the parent folder was entered; the clone's own folder is named after the remote, with
    // remote.git giving remote.
    const std::string cloned = places / "remote";
    ASSERT_TRUE(test_support::pump_until([&] { return app->find_open_repository(cloned).second != nullptr; }))
        << "the clone did not open";
    ASSERT_TRUE(test_support::pump_until([] { return !px_headless_dialogs_shown().empty(); }));
    const std::vector<std::string> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Whatever git prints after the warning may differ.
    EXPECT_EQ(shown[0].rfind("Cloned into " + cloned +
                                 ", with warnings from git:\n\n"
                                 "warning: remote HEAD refers to nonexistent ref, unable to checkout",
                             0),
              0u)
        << shown[0];
}

TEST_F(application_test, tabs_never_go_to_a_window_that_takes_one_tab) {
    auto a = make_repository();
    auto b = make_repository();
    // Only a one-tab window open: a repository gets a window of its own.
    window* prefs = app->open_window({preferences_page_arguments{}}, {}, value(), value());
    pump();
    repo_client_control* tab = app->open_repository(a->path(), true);
    pump();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(app->windows().size(), 2u);
    EXPECT_EQ(tab_count(prefs), 1u);
    window* repositories = tab->window();
    ASSERT_NE(repositories, nullptr);

    // The one-tab window most recent: the tab joins the repository window.
    px_headless_focus(prefs->native_window(), true);
    pump();
    ASSERT_EQ(app->windows().back(), prefs);
    repo_client_control* second = app->open_repository(b->path(), true);
    pump();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(app->windows().size(), 2u);
    EXPECT_EQ(tab_count(prefs), 1u);
    EXPECT_EQ(tab_count(repositories), 2u);

    app->new_tab();
    pump();
    EXPECT_EQ(tab_count(repositories), 3u);
    EXPECT_EQ(tab_count(prefs), 1u);
}

} // namespace

namespace {

// A page of another kind gives a null cast and so false, as does a tab whose page is null.
bool shows_preferences(repo_client_control& tab) {
    return dynamic_cast<preferences_page*>(tab.model().page()) != nullptr;
}

// The preferences open once, in a window of their own sized for them; asking again selects that
// tab, and closing them closes its window alone.
TEST_F(application_test, preferences_open_in_one_window_of_their_own_and_close_with_it) {
    app->new_window();
    pump();
    ASSERT_EQ(app->windows().size(), 1u);
    app->open_preferences();
    pump();
    ASSERT_EQ(app->windows().size(), 2u);
    window* preferences = app->windows().back();
    ASSERT_EQ(last_root()->tabs().size(), 1u);
    EXPECT_TRUE(shows_preferences(*last_root()->tabs()[0]));
    EXPECT_EQ(px_get_client_size(preferences->native_window()).x, ui_scaled(800));

    // Another window comes in between so that the preferences are not the most recent one when
    // asked for again. The count of 3 is the two ordinary windows and the one for preferences.
    app->new_window();
    pump();
    app->open_preferences();
    pump();
    EXPECT_EQ(app->windows().size(), 3u) << "a second ask opens no second window";

    app->close_preferences();
    pump();
    ASSERT_EQ(app->windows().size(), 2u);
    // The closed window's pointer is only compared with those still listed and must not be
    // followed.
    for (window* w : app->windows())
        EXPECT_NE(w, preferences);
    app->close_preferences();
    pump();
    EXPECT_EQ(app->windows().size(), 2u) << "nothing to close";
}

} // namespace
