// Effects as the world sees them: dialogs after the pass and their answers, timeouts that die with
// the tab, deferred application calls, the two dialog windows, presses and selectors.
#include "corvane/client/effects/app_service.h"
#include "corvane/client/effects/control_selector_match.h"

#include "corvane/client/support/effect_makers.h"
#include "corvane/client/support/tab_fixture.h"
#include "ui/controls/support/fake_window.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// Ties message texts to scripts with on(); post() and update() then run a pass in which matching
// scripts emit effects, and run_queue() runs what was left on the main queue. Scripts and
// callbacks write to one log, so a test can check order as well as outcome, and looking at the log
// between update() and run_queue() shows that nothing ran too early.
class effects_test : public tab_fixture {
protected:
    // The next update of message text emits what make returns.
    void on(std::string text, std::function<void(std::vector<app_effect>&)> make) {
        scripts.emplace_back(std::move(text), std::move(make));
        // Replaced on each call, but it reads scripts when a message arrives, so earlier scripts
        // keep working. They also stay after running: the confirm and question loops post the same
        // text for every row.
        page->on_update = [this](counter_page&, const counter_message& m, std::vector<app_effect>* effects,
                                 const page_posts&) {
            // The loop walks scripts while make runs, so a script must not call on(), which could
            // reallocate the vector under it. With a null effects pointer there is nowhere to
            // emit, and the script is skipped.
            for (auto& [text, make] : scripts)
                if (text == m.text && effects)
                    make(*effects);
        };
    }

    std::vector<std::pair<std::string, std::function<void(std::vector<app_effect>&)>>> scripts;
};

TEST_F(effects_test, two_dialogs_of_one_batch_open_in_order_after_the_pass) {
    on("ask", [this](std::vector<app_effect>& e) {
        e.push_back(confirm_effect("first", nullptr));
        e.push_back({dialog_effect{dialog_question{"Which?", "second", "This", "That", nullptr}}});
        e.push_back({dialog_effect{dialog_error{"third"}}});
        log.push_back("emitted");
    });
    post("ask");
    update();
    EXPECT_THAT(log, ElementsAre("emitted"));
    EXPECT_EQ(page->rendered_counts.size(), 1u);

    run_queue();
    // The error box is captioned with the application's name.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1], "dialog first");
    EXPECT_EQ(log[2], "dialog second");
    // rfind from position 0 can match only at the start, so 0 means the entry begins with "dialog
    // ".
    EXPECT_EQ(log[3].rfind("dialog ", 0), 0u);
}

TEST_F(effects_test, a_continuation_runs_once_for_its_button_and_never_for_cancel) {
    // For button 0 the log holds the box entry and then "confirmed"; erasing the box entry leaves
    // "confirmed". For 1 and -1 nothing is left.
    const struct {
        int pressed;
        std::vector<std::string> heard;
    } confirm_rows[] = {{0, {"confirmed"}}, {1, {}}, {-1, {}}};
    on("confirm", [this](std::vector<app_effect>& e) {
        e.push_back(confirm_effect("confirm", [this] { log.push_back("confirmed"); }));
    });
    for (const auto& row : confirm_rows) {
        // The answer is queued first because the box opens, and takes it, inside run_queue().
        queue_box_answer(row.pressed);
        post("confirm");
        update();
        run_queue();
        log.erase(log.begin()); // the box itself
        EXPECT_EQ(log, row.heard) << "button " << row.pressed;
        log.clear();
    }

    // Here button 1 is an answer too and calls back with false, so only 2 and -1 leave the
    // callback uncalled.
    const struct {
        int pressed;
        std::vector<std::string> heard;
    } question_rows[] = {{0, {"answer true"}}, {1, {"answer false"}}, {2, {}}, {-1, {}}};
    on("question", [this](std::vector<app_effect>& e) {
        e.push_back({dialog_effect{dialog_question{"Keep?", "question", "Keep", "Drop", [this](bool yes) {
                                                       log.push_back(yes ? "answer true" : "answer false");
                                                   }}}});
    });
    for (const auto& row : question_rows) {
        queue_box_answer(row.pressed);
        post("question");
        update();
        run_queue();
        log.erase(log.begin());
        EXPECT_EQ(log, row.heard) << "button " << row.pressed;
        log.clear();
    }
}

TEST_F(effects_test, a_timeout_fires_after_its_delay_on_a_living_tab) {
    on("later", [this](std::vector<app_effect>& e) {
        e.push_back({timeout_effect{[this] { log.push_back("fired"); }, 10000}});
    });
    post("later");
    update();
    // 9999 falls one short of the 10000 delay, and the next step of 1 reaches it exactly.
    timers.advance(9999);
    EXPECT_TRUE(log.empty());
    timers.advance(1);
    EXPECT_THAT(log, ElementsAre("fired"));
}

TEST_F(effects_test, a_timeout_of_a_closed_tab_never_fires) {
    on("later", [this](std::vector<app_effect>& e) {
        e.push_back({timeout_effect{[this] { log.push_back("fired"); }, 10000}});
        e.push_back(confirm_effect("never", nullptr));
        e.push_back({open_repository_at_effect{"/never"}});
    });
    post("later");
    update();
    // Moves only the clock and leaves the main queue unrun, so the dialog and the repository call
    // are still waiting when the tab goes away.
    timers.clock.advance(5000);
    tab = nullptr; // before the queued dialog and the deferred call ran
    // The two steps take the clock to 15000, past the 10000 delay, so the empty log shows that all
    // three effects ended with the tab.
    timers.advance(5000);
    timers.advance(5000);
    EXPECT_TRUE(log.empty());
}

TEST_F(effects_test, application_calls_run_after_the_pass_never_inside_it) {
    on("open", [this](std::vector<app_effect>& e) {
        e.push_back({open_repository_at_effect{"/repo"}});
        e.push_back({prompt_new_repository_effect{}});
        e.push_back({quick_open_repository_effect{false}});
        log.push_back("emitted");
    });
    post("open");
    update();
    EXPECT_THAT(log, ElementsAre("emitted"));
    run_queue();
    EXPECT_THAT(log, ElementsAre("emitted", "open_repository_at /repo select", "prompt_new_repository",
                                 "quick_open_repository false"));
}

TEST_F(effects_test, the_two_dialog_windows_open_only_with_a_native_window) {
    on("user", [](std::vector<app_effect>& e) {
        e.push_back({git_user_dialog_effect{nullptr, "Ann", "ann@example.com", true, true}});
        gitflow_dialog_effect flow;
        flow.config.develop_branch = "dev";
        e.push_back({std::move(flow)});
    });
    post("user");
    update();
    run_queue();
    // Without a native window both effects are dropped, not held: the second round below logs one
    // pair, where held effects would have made it two.
    EXPECT_TRUE(log.empty());

    fake_window w;
    // The handle only has to be non-null. It points at an int, so nothing may dereference it as a
    // window.
    int native_stand_in = 0;
    w.native = reinterpret_cast<px_window_t*>(&native_stand_in);
    w.set_root_control(tab.get());
    post("user");
    update();
    EXPECT_TRUE(log.empty());
    run_queue();
    EXPECT_THAT(log, ElementsAre("git user dialog Ann ann@example.com", "gitflow dialog dev"));
    // Detaches the tab before w is destroyed at the end of the test, as the fixture still holds
    // the tab then.
    w.set_root_control(nullptr);
}

TEST_F(effects_test, a_press_reaches_only_a_button) {
    on("press label", [](std::vector<app_effect>& e) {
        e.push_back(control_on(control_effect_kind::press, counter_label_target));
    });
    on("press button", [](std::vector<app_effect>& e) {
        e.push_back(control_on(control_effect_kind::press, counter_button_target));
    });
    on("press nothing", [](std::vector<app_effect>& e) {
        e.push_back(control_on(control_effect_kind::press, unmatched_target));
    });
    post("press label");
    post("press nothing");
    update();
    EXPECT_THAT(page->seen, ElementsAre("press label", "press nothing"));
    post("press button");
    update();
    // The press makes the button post "clicked", which is handled within the same update() call.
    EXPECT_THAT(page->seen, ElementsAre("press label", "press nothing", "press button", "clicked"));
}

TEST_F(effects_test, the_focus_highlight_goes_to_the_deepest_focused_control) {
    control* highlighted = nullptr;
    tab->service().control_effects().set_focus_highlight_hook(
        [&](control& leaf, control_effects&) { highlighted = &leaf; });
    on("highlight", [](std::vector<app_effect>& e) {
        // The focus has to come first in the batch, as the highlight effect names no target and
        // goes by where the focus is.
        e.push_back(control_on(control_effect_kind::focus, counter_button_target));
        e.push_back({control_effect{control_effect_kind::show_focus_highlight, {}, {}}});
    });
    post("highlight");
    update();
    ASSERT_NE(highlighted, nullptr);
    EXPECT_STREQ(highlighted->class_name(), counter_button_class);
}

// A repository model whose threads, as they are joined at its end, leave one last delivery on the
// main queue.
class delivering_service : public recording_repository_service {
public:
    delivering_service(event_log& log, work_queue& queue)
        : recording_repository_service(log), log_(log), queue_(queue) {}
    ~delivering_service() override {
        // Captures the log itself and not this, because the task runs after the object is gone.
        // Though posted before "service gone" is written, it waits for the queue and is logged
        // later.
        queue_.post([&log = log_] { log.push_back("last delivery"); });
        log_.push_back("service gone");
    }

private:
    event_log& log_;
    work_queue& queue_;
};

// The closing hook is what hands a closed tab's memory back: it must come once, after the threads
// have ended, and what it posts must run only after their last delivery.
TEST(app_service_close_test, the_closed_hook_runs_once_after_the_service_and_its_deliveries) {
    event_log log;
    manual_timers timers;
    app_service_setup setup;
    setup.repository_service = std::make_unique<delivering_service>(log, timers.queue);
    setup.main_queue = &timers.queue;
    setup.timer_scheduler = &timers.timers;
    setup.closed = [&] {
        log.push_back("closed");
        timers.queue.post([&log] { log.push_back("released"); });
    };
    auto service = std::make_unique<app_service>(std::move(setup));
    // Runs the queue while the service lives, so a hook called too soon would show in the log.
    timers.runner.run_until_idle();
    EXPECT_TRUE(log.empty());

    // Destruction writes "service gone" and "closed" directly while the two posted tasks wait.
    // "last delivery" then runs before "released" because it was posted first.
    service.reset();
    timers.runner.run_until_idle();
    EXPECT_THAT(log, ElementsAre("service gone", "closed", "last delivery", "released"));
}

// A control that shows its class and attribute bits.
class plain : public control {};

// Root has the children a and b, and c sits under a, so the search order is root, a, c, b. Of the
// attribute bits, a is given 8, c is given 1 and 8, and b none.
TEST(control_selector_test, words_match_whole_in_order_and_attribute_bits_filter) {
    SP<control> root(new plain);
    root->set_class("tab_root");
    SP<control> a(new plain), b(new plain), c(new plain);
    a->set_class("alpha beta gamma");
    a->add_attributes(8, false);
    c->set_class("delta");
    c->add_attributes(1 | 8, false);
    b->set_class("alpha gamma");
    root->add_child(a.get());
    a->add_child(c.get());
    root->add_child(b.get());

    // Requiring 1 | 8 passes over a, which was given only 8, and finds c; excluding 8 rejects a,
    // so the same words find b. A null expected value means that no control matches.
    const struct {
        const char* words;
        uint64_t required, excluded;
        control* expected;
    } rows[] = {
        {"alpha gamma", 0, 0, a.get()}, // pre-order: a before b
        {"gamma alpha", 0, 0, nullptr}, // order matters
        {"alph", 0, 0, nullptr},        // whole words only
        {"beta", 0, 0, a.get()},        // others may stand around it
        {"  alpha   gamma ", 0, 0, a.get()},
        {"alpha gamma", 0, 8, b.get()}, // excluded bit skips a
        {"", 1, 0, c.get()},            // every required bit
        {"", 1 | 8, 0, c.get()},
        {"", 2, 0, nullptr},
        {"delta", 0, 1, nullptr},
        {"", 0, 0, root.get()},            // the root itself first
        {"tab_root alpha", 0, 0, nullptr}, // words of one control, not a path
        {"alpha\tgamma", 0, 0, nullptr},   // only spaces separate words, as in theme rules
    };
    for (const auto& row : rows) {
        control_selector selector{row.words, row.required, row.excluded};
        EXPECT_EQ(find_first_match(*root, selector), row.expected) << "'" << row.words << "'";
    }
}

} // namespace
