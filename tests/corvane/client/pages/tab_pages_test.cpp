// A tab's pages as its selector builds them: titles by kind, the safe-mode flag, switching pages,
// local changes and readiness.
#include "corvane/client/loop/basic_pages.h"
#include "corvane/client/loop/repo_client.h"
#include "corvane/client/messages/page_posts.h"
#include "corvane/client/messages/repo_client_changes.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/client/pages/browse_tab_page.h"
#include "corvane/client/pages/welcome/welcome_page.h"
#include "corvane/client/support/counter_page.h"
#include "corvane/client/support/tab_fixture.h"
#include "platform/px_dialog.h"
#include "platform/px_headless_clipboard.h"
#include "support/git_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Counts the pages alive, so that a new page can check that the old one is gone.
struct live_pages {
    // Each tracked_page raises it when built and lowers it when freed, so 0 at the start of a
    // constructor means that no other tracked page is left.
    int count = 0;
    // Builds and frees in the order they happened, which is what the test compares.
    std::vector<std::string> events;
};

// Reports its own building and freeing to a live_pages. It keeps only a reference, so the
// live_pages has to outlive the page and whatever owns it.
class tracked_page : public counter_page {
public:
    tracked_page(live_pages& live, std::string name) : live_(live), name_(std::move(name)) {
        // Logged before the count goes up, so the number is that of the other pages. If the client
        // built the new page first and swapped afterwards, this would read "beside 1".
        live_.events.push_back("built " + name_ + " beside " + std::to_string(live_.count));
        ++live_.count;
    }
    ~tracked_page() override {
        --live_.count;
        live_.events.push_back("freed " + name_);
    }

private:
    live_pages& live_;
    std::string name_;
};

// Sends one message through the client, for tests that look only at the state afterwards. Changes
// and effects go to locals and are dropped, so an effect the message asks for is not carried out.
void deliver(repo_client& client, const repo_client_context& context, repo_client_message&& message) {
    repo_client_changes changes;
    std::vector<app_effect> effects;
    client.update(context, changes, &effects, page_posts{}, std::move(message));
}

// The order of the four slots is part of the contract: base, ours, theirs, then the output. The
// title test checks that the page keeps it.
repo_client_arguments merge_arguments() {
    merge_page_arguments paths;
    paths.paths[0] = "/m/base";
    paths.paths[1] = "/m/ours";
    paths.paths[2] = "/m/theirs";
    paths.paths[3] = "/m/out";
    return {paths};
}

TEST(tab_pages_test, titles_by_page_kind) {
    test_support::git_repository repo;
    // A folder below the repository's root, so that the path opened differs from the root the
    // title is expected to show.
    std::filesystem::create_directories(repo / "src");
    repo_client_context context;
    repo_client client;

    struct row {
        repo_client_arguments arguments;
        tab_title expected;
    };
    // In the browse row the page is opened on src, yet the title names the repository's folder and
    // its root path: the page finds its working directory from the path it gets. The other kinds
    // belong to no repository and leave the third field empty.
    const row rows[] = {
        {{welcome_page_arguments{}}, {"New Tab", "Corvane", "", 0}},
        {{browse_page_arguments{repo / "src"}}, {"repo", repo.path(), repo.path(), 0}},
        {merge_arguments(), {"Merge Tool", "Merge Tool", "", 0}},
        {{preferences_page_arguments{}}, {"Preferences", "Preferences", "", 0}},
    };
    // One client goes through all the rows, so each set_page after the first also replaces a page
    // of another kind, and arguments() has to follow the switch.
    for (const row& r : rows) {
        client.set_page(context, r.arguments);
        EXPECT_EQ(client.arguments().kind(), r.arguments.kind());
        EXPECT_EQ(client.title(), r.expected) << client.title().title;
    }
    // The merge page keeps its four files in order.
    client.set_page(context, merge_arguments());
    const auto* merge = dynamic_cast<const merge_page*>(client.page());
    ASSERT_NE(merge, nullptr);
    EXPECT_THAT(merge->paths(), ElementsAre("/m/base", "/m/ours", "/m/theirs", "/m/out"));
}

TEST(tab_pages_test, a_browse_title_is_the_working_directory_and_its_last_folder) {
    // The model is filled by hand and its folder need not exist: the title comes from the text of
    // working_dir alone, whose last part gives "repo".
    auto model = std::make_unique<browse_page>();
    model->working_dir = "/home/u/repo";
    const browse_tab_page page(std::move(model));
    EXPECT_EQ(page.title(), (tab_title{"repo", "/home/u/repo", "/home/u/repo", 0}));
}

TEST(tab_pages_test, a_new_browse_page_starts_with_a_copy_of_the_used_commit_messages) {
    test_support::git_repository repo;
    const std::vector<std::string> used = {"one", "two"};
    repo_client_context context;
    // The context holds just a pointer, so the list must be alive when set_page reads it. The page
    // then adds "three" to a list of its own, and used still has two entries at the end.
    context.previous_commit_messages = &used;
    repo_client client;
    client.set_page(context, {browse_page_arguments{repo.path()}});
    auto* page = dynamic_cast<browse_tab_page*>(client.page());
    ASSERT_NE(page, nullptr);
    page->page().remember_commit_message("three");
    EXPECT_THAT(page->page().previous_commit_messages, ElementsAre("one", "two", "three"));
    EXPECT_THAT(used, ElementsAre("one", "two"));
}

TEST(tab_pages_test, the_old_page_is_freed_before_the_new_one_is_built) {
    // Declared before client, so that it is still there when the client frees its page and the
    // destructor writes to it.
    live_pages live;
    repo_client_context context;
    // Takes the place of the usual construction of browse pages, both for arguments and for a
    // repository path message. It captures live by reference and gives each page its path as a
    // name.
    context.make_browse_page = [&](const std::string& path) -> std::unique_ptr<tab_page> {
        auto page = std::make_unique<tracked_page>(live, path);
        page->kind = repo_client_message_kind::browse;
        return page;
    };
    repo_client client;
    // The first page is handed over ready made, the next comes from arguments and the third from a
    // message, so each way of switching is covered. The preferences page at the end is not tracked
    // and shows up only as the freeing of /b.
    client.set_page(std::make_unique<tracked_page>(live, "welcome"));
    client.set_page(context, {browse_page_arguments{"/a"}});
    deliver(client, context, {repo_client_repository_path{"/b"}});
    client.set_page(context, {preferences_page_arguments{}});
    EXPECT_THAT(live.events, ElementsAre("built welcome beside 0", "freed welcome", "built /a beside 0",
                                         "freed /a", "built /b beside 0", "freed /b"));
    EXPECT_EQ(client.arguments().kind(), repo_client_page_kind::preferences);
}

TEST(tab_pages_test, untracked_files_are_not_local_changes) {
    struct row {
        const char* name;
        // A plain function pointer, to which the lambdas in the rows convert only as long as they
        // capture nothing.
        void (*fill)(browse_page&);
        bool expected;
    };
    // Default entries are enough, since only whether a list is empty counts here. Three untracked
    // files still give false, while a single entry in one of the other lists gives true.
    const row rows[] = {
        {"clean", [](browse_page&) {}, false},
        {"untracked only", [](browse_page& p) { p.untracked_files.resize(3); }, false},
        {"modified", [](browse_page& p) { p.modified_files.resize(1); }, true},
        {"staged", [](browse_page& p) { p.staged_files.resize(1); }, true},
        {"unmerged", [](browse_page& p) { p.unmerged_files.resize(1); }, true},
    };
    for (const row& r : rows) {
        auto model = std::make_unique<browse_page>();
        r.fill(*model);
        repo_client client;
        client.set_page(std::make_unique<browse_tab_page>(std::move(model)), {browse_page_arguments{"/r"}});
        EXPECT_EQ(client.has_local_changes(), r.expected) << r.name;
    }
    // A page that is not a browse page has no such lists and must answer false.
    repo_client client;
    client.set_page(repo_client_context{}, {welcome_page_arguments{}});
    EXPECT_FALSE(client.has_local_changes());
}

TEST(tab_pages_test, a_browse_page_is_ready_with_a_head_and_history) {
    struct row {
        const char* name;
        bool head;
        bool history;
        bool loaded;
        bool expected;
    };
    // Head and history rows are both needed: either one alone leaves the page not ready.
    const row rows[] = {
        {"nothing known", false, false, false, false},
        {"head without rows", true, false, false, false},
        {"rows without head", false, true, false, false},
        {"head and rows", true, true, false, true},
        // A repository without commits has no head: scanned, it is still not ready.
        {"loaded without commits", false, false, true, false},
    };
    for (const row& r : rows) {
        auto model = std::make_unique<browse_page>();
        if (r.head)
            model->head.bytes.fill(5);
        if (r.history) {
            // The row is a commit of the model's own graph. The object that lock_graph() returns
            // is a temporary and ends with this statement, so it is gone before the page takes the
            // model over.
            model->history.rows.push_back(model->lock_graph().get_or_add_commit(model->head));
        }
        model->repository_loaded = r.loaded;
        const browse_tab_page page(std::move(model));
        EXPECT_EQ(page.is_ready(), r.expected) << r.name;
    }
}

TEST(tab_pages_test, a_welcome_page_is_ready_once_its_clone_form_was_offered_the_clipboard) {
    // The context points to this string, and the clone form starts with it as its destination.
    std::string last_folder = "/home/u/src";
    repo_client_context context;
    context.last_clone_folder = &last_folder;
    repo_client client;
    client.set_page(context, {welcome_page_arguments{}});
    const auto* welcome = dynamic_cast<const welcome_page*>(client.page());
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->clone().destination(), "/home/u/src");
    EXPECT_EQ(welcome->embedded_page().working_dir, "");
    EXPECT_FALSE(client.is_ready());

    // An ordinary welcome message must not make the page ready. Only the clipboard text that
    // follows does, and an empty one is enough.
    deliver(client, context, {welcome_page_message{welcome_messages::open_repository{}}});
    EXPECT_FALSE(client.is_ready());
    deliver(client, context,
            {welcome_page_message{welcome_messages::clone_form{clone_messages::clipboard_text{""}}}});
    EXPECT_TRUE(client.is_ready());

    // The merge and preferences pages have nothing to wait for and are ready as soon as they are
    // set.
    client.set_page(context, merge_arguments());
    EXPECT_TRUE(client.is_ready());
    client.set_page(context, {preferences_page_arguments{}});
    EXPECT_TRUE(client.is_ready());
}

class tab_pages_in_a_tab_test : public tab_fixture {};

TEST_F(tab_pages_in_a_tab_test, the_tab_flags_its_title_in_safe_mode) {
    test_support::git_repository repo;
    tab->model().set_page(std::make_unique<browse_tab_page>(std::make_unique<browse_page>(
                              discover_page_location(repo.path()), std::vector<std::string>{})),
                          {browse_page_arguments{repo.path()}});
    // The message has no bearing on the title. It gives the tab a pass to run, after which the
    // title is read.
    tab->post({browse_page_message{browse_messages::hide_overlay{}}});
    update();
    EXPECT_EQ(tab->title(), (tab_title{"repo", repo.path(), repo.path(), 0}));

    // Page and message are the same as before and only this flag differs, so the last field going
    // from 0 to 32 is its doing.
    safe_mode = true;
    tab->post({browse_page_message{browse_messages::hide_overlay{}}});
    update();
    EXPECT_EQ(tab->title(), (tab_title{"repo", repo.path(), repo.path(), 32}));
}

// The window waits for its first page to be ready: a welcome page must not wait for a clipboard
// that never gets text.
TEST_F(tab_pages_in_a_tab_test, a_welcome_page_is_ready_after_its_first_pass_with_an_empty_clipboard) {
    px_headless_clipboard_set(px_clipboard_t::system, {});
    tab->model().set_page(std::make_unique<welcome_page>(nullptr, "/home/u/src"), {welcome_page_arguments{}});
    EXPECT_FALSE(tab->model().is_ready());
    // No message is posted here: the first pass alone has to make the page ready.
    update();
    EXPECT_TRUE(tab->model().is_ready());
    // Being ready and having been offered the clipboard are two separate states. With nothing to
    // offer the first becomes true and the second stays false, so text copied later can still
    // reach the form.
    const auto* welcome = dynamic_cast<const welcome_page*>(tab->model().page());
    ASSERT_NE(welcome, nullptr);
    EXPECT_FALSE(welcome->clone().clipboard_offered()) << "the next render reads the clipboard again";
}

// The dialog hook is a plain function and cannot capture, so the test hands its vector over
// through this pointer. It must be set before a box can open, because the hook writes through it
// unchecked.
std::vector<std::string>* shown_texts = nullptr;

int record_box_text(px_window_t*, px_dialog_box& box) {
    shown_texts->push_back(box.text);
    return -1;
}

TEST_F(tab_pages_in_a_tab_test, a_browse_message_reaches_the_page_and_its_dialog_opens_after_the_pass) {
    test_support::git_repository repo;
    tab->model().set_page(std::make_unique<browse_tab_page>(std::make_unique<browse_page>(
                              discover_page_location(repo.path()), std::vector<std::string>{})),
                          {browse_page_arguments{repo.path()}});
    std::vector<std::string> texts;
    shown_texts = &texts;
    px_set_dialog_box_hook(record_box_text);

    tab->post({browse_page_message{browse_messages::show_error{"fatal: bad revision"}}});
    update();
    // The pass in update() has handled the message by now but left the box in the queue. Only
    // run_queue() opens it, and the hook then records its text.
    EXPECT_TRUE(texts.empty()) << "dialogs wait for the pass to end";
    run_queue();
    EXPECT_THAT(texts, ElementsAre("fatal: bad revision"));
    shown_texts = nullptr;
}

} // namespace
