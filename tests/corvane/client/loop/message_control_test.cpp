// The tab's loop as a page sees it: batches and their effects in order, the subscription step's
// deliveries, render and the effects that wait for it, posting rules and the tab's lifetime.
#include "corvane/client/loop/message_control.h"

#include "corvane/client/support/effect_makers.h"
#include "corvane/client/support/tab_fixture.h"
#include "support/log_capture.h"
#include "ui/controls/tree/dispatch.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// The tests drive a tab by posting messages, calling update() for one state pass and run_queue()
// for the work that pass deferred. Handlers set in page->on_update choose the effects a message
// emits, and the results are read from the shared log, the counter page's own records and the app
// and repository counters. A deferred effect reaches the log only in run_queue(), so several tests
// check the state on both sides of that call. The second fixture adds a listener for the notices
// that follow a pass.
class loop_test : public tab_fixture {};

TEST_F(loop_test, effects_run_in_emission_order_batch_after_batch) {
    page->on_update = [this](counter_page&, const counter_message& m, std::vector<app_effect>* effects,
                             const page_posts& posts) {
        log.push_back("update " + m.text);
        if (m.text == "first") {
            // The push order is what the expectations read back. The box is pushed before the
            // repository run, yet logged later, because the run acts inside update() and the box
            // waits for the queue.
            effects->push_back(confirm_effect("box", nullptr));
            effects->push_back(repository_run_effect("one"));
            effects->push_back({clone_effect{clone_effect::cancel}});
            effects->push_back({prompt_open_repository_effect{}});
            effects->push_back({quick_open_repository_effect{true}});
            effects->push_back({clone_completed_effect{nullptr, "/c"}});
            effects->push_back({open_repository_at_effect{"/r"}});
            effects->push_back({prompt_new_repository_effect{}});
            // Even with a delay of 0 the timeout goes through the queue, where it keeps its place
            // between the first batch's prompt and the second batch's "/s".
            effects->push_back({timeout_effect{[this] { log.push_back("timeout"); }, 0}});
            effects->push_back(control_on(control_effect_kind::focus, counter_button_target));
            effects->push_back({git_user_dialog_effect{nullptr, "Ann", "ann@example.com", false, false}});
            effects->push_back({gitflow_dialog_effect{nullptr, std::nullopt, {}, true}});
            effects->push_back({close_window_effect{}});
            // Posting from inside an update does not extend the current batch: "second" is handled
            // in the same update() call, but after the effects of "first" and "first-b".
            posts.welcome(text_message("second"));
        } else if (m.text == "first-b") {
            effects->push_back(repository_run_effect("one-b"));
        } else if (m.text == "second") {
            effects->push_back(repository_run_effect("two"));
            effects->push_back({open_repository_at_effect{"/s"}});
        }
    };
    post("first");
    post("first-b");
    update();

    // A batch's effects follow all of its updates; the batch its update posted comes after.
    EXPECT_THAT(log, ElementsAre("update first", "update first-b", "repository run one",
                                 "repository run one-b", "update second", "repository run two"));
    // Checked before run_queue(), so the focus effect must have been carried out within the pass.
    EXPECT_STREQ(focused_leaf()->class_name(), counter_button_class);
    // Without a window the two dialog windows and the close open nothing.
    log.clear();
    // The log was cleared just before, so what follows holds deferred effects only.
    run_queue();
    EXPECT_THAT(log, ElementsAre("dialog box", "prompt_open_repository", "quick_open_repository true",
                                 "clone_completed /c", "open_repository_at /r select",
                                 "prompt_new_repository", "timeout", "open_repository_at /s select"));
    // Two batches ran, yet the pass asks for one auto-save and updates the repository once.
    EXPECT_EQ(app.auto_saves, 1);
    EXPECT_EQ(repository->updates, 1);
    EXPECT_EQ(repository->last_page_number, 1); // the welcome page's
}

TEST_F(loop_test, control_effects_wait_for_the_render_that_makes_their_control) {
    page->on_update = [](counter_page&, const counter_message& m, std::vector<app_effect>* effects,
                         const page_posts&) {
        if (m.text == "go") {
            // Both effects are emitted while the tab has no content, so neither can find its
            // button until the pass has rendered.
            effects->push_back(control_on(control_effect_kind::focus, counter_button_target));
            effects->push_back(control_on(control_effect_kind::press, counter_button_target));
        }
    };
    // Without this precondition the test would not show that the effects waited.
    ASSERT_EQ(tab->content(), nullptr);
    post("go");
    update();

    ASSERT_NE(tab->content(), nullptr);
    EXPECT_STREQ(focused_leaf()->class_name(), counter_button_class);
    // The press posted "clicked", which the same pass handled and rendered.
    EXPECT_THAT(page->seen, ElementsAre("go", "clicked"));
    // Each update adds 1 to the count: the first render shows 1 after "go", the second shows 2
    // after "clicked".
    EXPECT_THAT(page->rendered_counts, ElementsAre(1, 2));
    EXPECT_FALSE(tab->state_dirty());
}

TEST_F(loop_test, a_delivery_during_the_subscription_step_is_applied_before_render_without_its_effects) {
    test_support::log_capture captured;
    page->on_subscribe = [](repository_subscription& s, const page_posts& posts) {
        // The callback gets its own copy of the post function, so it does not depend on the posts
        // reference once on_subscribe has returned.
        s.on_commit_template = [post = posts.welcome](const std::string& text) {
            post(text_message("template " + text));
        };
    };
    // The auto-save is asked for between the repository update and the second drain.
    int saves_at_delivery = -1;
    // Starting at -1 tells a step that never ran from one that ran and saw 0 saves.
    int saves_at_second_drain = -1;
    repository->deliver = [&](repository_subscription& s) {
        saves_at_delivery = app.auto_saves;
        s.on_commit_template("kept");
    };
    page->on_update = [&](counter_page&, const counter_message& m, std::vector<app_effect>* effects,
                          const page_posts&) {
        if (m.text == "template kept") {
            saves_at_second_drain = app.auto_saves;
            // Emitted in the second drain, this effect is dropped, not postponed: the log stays
            // empty even after run_queue().
            effects->push_back({prompt_open_repository_effect{}});
        }
    };
    post("go");
    update();
    run_queue();

    EXPECT_EQ(saves_at_delivery, 0);
    EXPECT_EQ(saves_at_second_drain, 1);
    EXPECT_THAT(page->seen, ElementsAre("go", "template kept"));
    // One render, made when the page had seen both messages, so the delivered text is already in
    // it.
    EXPECT_THAT(page->rendered_seen_counts, ElementsAre(2));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(captured.count_starting_with("effect of kind 3 dropped"), 1);
}

TEST_F(loop_test, posts_between_passes_mark_the_tab_once_and_form_one_batch) {
    // This pass settles the new tab, so the dirty mark checked below can only come from the post.
    update();
    ASSERT_FALSE(tab->state_dirty());
    page->on_update = [this](counter_page&, const counter_message& m, std::vector<app_effect>* effects,
                             const page_posts&) {
        log.push_back("update " + m.text);
        effects->push_back(repository_run_effect(m.text));
    };
    post("a");
    EXPECT_TRUE(tab->state_dirty());
    EXPECT_TRUE(page->seen.empty()); // posting never updates at once
    post("b");
    update();

    EXPECT_THAT(log, ElementsAre("update a", "update b", "repository run a", "repository run b"));
    EXPECT_FALSE(tab->state_dirty());
    // One render from the settling pass and one for "a" and "b" together.
    EXPECT_EQ(page->rendered_counts.size(), 2u);
}

TEST_F(loop_test, messages_go_only_to_a_page_of_their_kind) {
    // The two foreign messages are posted ahead of "mine", so the test also shows that they do not
    // hold up the one the page accepts.
    posts.browse(browse_messages::show_error{});
    posts.merge(merge_page_message{});
    post("mine");
    update();
    EXPECT_THAT(page->seen, ElementsAre("mine"));
}

TEST_F(loop_test, a_post_after_the_tab_is_gone_is_dropped) {
    // The copied post functions outlive the tab, as a late callback's would.
    page_posts kept = posts;
    update();
    tab = nullptr;
    posts = {};
    kept.welcome(text_message("late"));
    kept.browse(browse_messages::show_error{});
    SUCCEED(); // the sanitizer is the judge: nothing touched the freed tab
}

TEST_F(loop_test, a_hidden_tab_keeps_its_content_detached_and_reattaches_it_focused) {
    update();
    // The test keeps its own SP so that the content can still be asked for its parent while it is
    // detached.
    SP<control> content = tab->content();
    ASSERT_EQ(content->parent(), tab.get());

    tab->set_visible(false);
    // The post gives the tab a pass to run. The checks on the detached content come after that
    // pass, not right after set_visible().
    post("while hidden");
    update();
    EXPECT_EQ(tab->content(), content.get());
    EXPECT_EQ(content->parent(), nullptr);
    EXPECT_EQ(tab->first_child(), nullptr);

    tab->set_visible(true);
    post("shown");
    update();
    EXPECT_EQ(tab->content(), content.get());
    EXPECT_EQ(content->parent(), tab.get());
    EXPECT_EQ(tab->focused_child(), content.get());
}

TEST_F(loop_test, context_variables_see_the_pending_updates) {
    page->on_update = [](counter_page& p, const counter_message&, std::vector<app_effect>*,
                         const page_posts&) { p.count += 10; };
    post("x");
    // Asking one control for its variables reads state only.
    context_variable_map direct;
    tab->add_context_variables(direct, nullptr);
    EXPECT_TRUE(page->seen.empty());
    // The message is still queued, so the direct call did not drain it.
    EXPECT_EQ(tab->queued(), 1u);
    EXPECT_EQ(direct["platform"], "Linux");

    // Gathering them runs the state pass first.
    context_variable_map map = context_of_focus_chain(*tab);

    EXPECT_THAT(page->seen, ElementsAre("x"));
    // 11 is the page's own 1 for the message plus the 10 added by the handler, rendered once.
    EXPECT_THAT(page->rendered_counts, ElementsAre(11));
    EXPECT_EQ(map["platform"], "Linux");
    EXPECT_EQ(map["packages"], "/opt/packages");
}

} // namespace

namespace {

class tab_notices_test : public tab_fixture {
protected:
    // Notes each notice as text in the order it arrives, so a missing, repeated or extra one fails
    // the list comparison.
    struct recording_listener : tab_listener {
        std::vector<std::string> heard;
        void title_changed(repo_client_control& t) override {
            // Only the subtitle is noted, so a title that changes in its flags alone reads as the
            // same text twice.
            heard.push_back("title " + t.title().subtitle);
        }
        void local_changes_changed(repo_client_control& t) override {
            heard.push_back(t.has_local_changes() ? "changes" : "no changes");
        }
        void ready() override { heard.push_back("ready"); }
    };
};

TEST_F(tab_notices_test, a_repository_path_turns_the_tab_into_a_browse_page_restored_before_it_renders) {
    post("welcome");
    update();
    tab->post({repo_client_repository_path{"/work/repo/sub"}});
    update();

    ASSERT_EQ(browse_pages.size(), 1u);
    EXPECT_THAT(browse_paths, ElementsAre("/work/repo/sub"));
    counter_page* browse = browse_pages[0];
    EXPECT_THAT(browse->seen, ElementsAre("browse 2"));
    // The new page had already handled its one message when it first rendered, so no render shows
    // it unrestored.
    EXPECT_THAT(browse->rendered_seen_counts, ElementsAre(1));
    EXPECT_EQ(repository->last_page_number, 3);
    // Welcome messages no longer have a page.
    post("stale");
    update();
    EXPECT_THAT(browse->seen, ElementsAre("browse 2"));
}

TEST_F(tab_notices_test, the_tab_strip_hears_changes_only_and_readiness_once) {
    recording_listener listener;
    tab->set_listener(&listener);
    // Holding readiness back shows that the first pass reports the title alone.
    page->ready = false;
    update();
    EXPECT_THAT(listener.heard, ElementsAre("title 0"));

    page->ready = true;
    // Each message adds its number plus the page's own 1: "1" makes 2, "100" makes 103 and "0"
    // makes 104. The subtitle goes from 0 to 10 and then stays.
    page->on_update = [](counter_page& p, const counter_message& m, std::vector<app_effect>*,
                         const page_posts&) { p.count += std::stoi(m.text); };
    post("1"); // same title
    update();
    post("100");
    update();
    safe_mode = true;
    post("0");
    update();
    // The last "title 10" repeats the subtitle because safe mode changed the title's flags, which
    // also counts as a change.
    EXPECT_THAT(listener.heard, ElementsAre("title 0", "ready", "title 10", "changes", "title 10"));
    EXPECT_EQ(tab->title().flags, 32);

    std::vector<repo_client_control*> activated;
    tab->set_on_activated([&](repo_client_control& t) { activated.push_back(&t); });
    tab->on_focus_gained();
    EXPECT_THAT(activated, ElementsAre(tab.get()));
    // The listener is a local of this test while the tab belongs to the fixture, so it must be
    // unset before it goes out of scope.
    tab->set_listener(nullptr);
}

} // namespace
