// The window over a native window: its event entry through the aspects, the control-tree dump's
// click, the passes and their caps, invalidation, closing through the weak handle, the first paint
// and the animation clock.
#include "ui/window/support/window_test_support.h"

#include "platform/window/log_flags.h"
#include "ui/window/impl/window_aspect.h"
#include "ui/window/impl/window_list.h"

namespace {

// Writes "<name> handle <kind>" or "<name> notify <kind>" and consumes the kinds it is told to.
class recording_aspect : public window_aspect {
public:
    // The log is held by reference, so several aspects can write into one vector and their entries
    // show the order of calls across them. The vector must outlive the aspects.
    recording_aspect(std::string name, std::vector<std::string>& log, std::vector<int32_t> consumes = {})
        : name_(std::move(name)), log_(log), consumes_(std::move(consumes)) {}
    // The call is logged before the answer is worked out, so a consumed event leaves an entry too.
    // With no kinds given, the aspect answers false to everything and the event goes on to the
    // next aspect.
    bool handle_event(px_event_t* event) override {
        log_.push_back(name_ + " handle " + std::to_string(event->kind));
        return std::find(consumes_.begin(), consumes_.end(), event->kind) != consumes_.end();
    }
    void notify_event(px_event_t* event) override {
        log_.push_back(name_ + " notify " + std::to_string(event->kind));
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
    std::vector<int32_t> consumes_;
};

class window_impl_test : public window_test {
protected:
    // A window with three recording aspects in place of the factory's.
    window_impl* bare_window(control* root = nullptr, std::vector<int32_t> second_consumes = {}) {
        px_window_t* native = open_window(new_log());
        // This only records a failure. It does not stop the helper, which goes on to attach to
        // whatever it got.
        EXPECT_NE(native, nullptr);
        window_impl* w = window_impl::attach(native, root);
        // The order of adding is the order of the calls. The tests rely on it: b is the one that
        // may consume, with a before it and c after it.
        w->add_aspect(std::make_unique<recording_aspect>("a", notes));
        w->add_aspect(std::make_unique<recording_aspect>("b", notes, std::move(second_consumes)));
        w->add_aspect(std::make_unique<recording_aspect>("c", notes));
        // The control is given its window by hand here. Tests that only look at event routing pass
        // no root, so the window must also work with a null one.
        if (root)
            root->set_window(w);
        w->set_handler(&owner);
        return w;
    }
};

// The digits in the expected notes are event kinds: 0 is the key event and 1 the character. b
// consumes only the key, so c gets notify for it, while the character passes through handle of all
// three and comes back unconsumed.
TEST_F(window_impl_test, aspects_after_a_consumer_are_only_notified) {
    window_impl* w = bare_window(nullptr, {px_event_key});
    px_event_t key(px_event_key, w->native_window());
    EXPECT_TRUE(w->handle_event(&key));
    px_event_t character(px_event_char, w->native_window());
    EXPECT_FALSE(w->handle_event(&character));
    EXPECT_EQ(notes, (std::vector<std::string>{"a handle 0", "b handle 0", "c notify 0", "a handle 1",
                                               "b handle 1", "c handle 1"}));
}

TEST_F(window_impl_test, the_destroy_event_is_reported_once_and_nothing_follows) {
    window_impl* w = bare_window();
    // The native pointer is saved first because native_window() answers null once the destroy
    // event is handled, and the key event further down still needs a target.
    px_window_t* native = w->native_window();
    px_event_t destroyed(px_event_destroyed, native);
    EXPECT_TRUE(w->handle_event(&destroyed));
    EXPECT_EQ(owner.destroyed, 1);
    EXPECT_EQ(w->native_window(), nullptr);
    // The same event sent again is refused, as is the key after it. The owner's count stays at 1
    // and notes stays empty, so not even the first destroy event reached the aspects.
    EXPECT_FALSE(w->handle_event(&destroyed));
    px_event_t key(px_event_key, native);
    EXPECT_FALSE(w->handle_event(&key));
    EXPECT_EQ(owner.destroyed, 1);
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(list_windows().empty());
    // The native record still owns the window and deletes it at shut-down.
}

TEST_F(window_impl_test, a_destroy_event_is_consumed_without_an_owner) {
    window_impl* w = bare_window();
    w->set_handler(nullptr);
    px_event_t destroyed(px_event_destroyed, w->native_window());
    // The result is the same as with an owner: a missing handler only means that nobody is told.
    EXPECT_TRUE(w->handle_event(&destroyed));
}

TEST_F(window_impl_test, the_tree_dump_takes_exactly_a_control_alt_left_release) {
    SP<test_control> root(new test_control("root"));
    window_impl* w = bare_window(root.get());
    struct dump_case {
        const char* what;
        bool flag;
        int32_t button;
        int32_t click_count;
        uint32_t modifiers;
        bool dumped;
    };
    // A click count of 0 marks a release. Of the modifier bits, the keys must be exactly control
    // and alt, so an added shift or super spoils the match, while a mouse button bit is ignored.
    const dump_case cases[] = {
        {"control+alt release", true, px_button_left, 0, px_mod_ctrl | px_mod_alt, true},
        {"buttons still held do not count", true, px_button_left, 0,
         px_mod_ctrl | px_mod_alt | px_mod_right_button, true},
        {"a press", true, px_button_left, 1, px_mod_ctrl | px_mod_alt, false},
        {"control+alt+shift", true, px_button_left, 0, px_mod_ctrl | px_mod_alt | px_mod_shift, false},
        {"control+alt+super", true, px_button_left, 0, px_mod_ctrl | px_mod_alt | px_mod_super, false},
        {"control alone", true, px_button_left, 0, px_mod_ctrl, false},
        {"the right button", true, px_button_right, 0, px_mod_ctrl | px_mod_alt, false},
        {"the setting off", false, px_button_left, 0, px_mod_ctrl | px_mod_alt, false},
    };
    for (const dump_case& c : cases) {
        // Each case gets its own capture, so the count below covers that case alone.
        log_capture captured;
        notes.clear();
        log_control_tree = c.flag;
        px_event_t release(px_event_mouse_button, w->native_window());
        release.button.position = {10.5, 20.5};
        release.button.button = c.button;
        release.button.click_count = c.click_count;
        release.button.modifiers = c.modifiers;
        const bool consumed = w->handle_event(&release);
        EXPECT_EQ(consumed, c.dumped) << c.what;
        EXPECT_EQ(captured.count_starting_with("control tree at: 10.5,20.5\n"), c.dumped ? 1 : 0) << c.what;
        // A dump takes the event before the aspects see it, so notes stays empty exactly when the
        // tree was dumped. In the other cases the aspects log the event and leave it unconsumed.
        EXPECT_EQ(notes.empty(), c.dumped) << c.what;
    }
    log_control_tree = false;
}

TEST_F(window_impl_test, a_tree_that_stays_dirty_gets_five_layout_passes_per_layout) {
    SP<test_control> root(new test_control("root"));
    window_impl* w = bare_window(root.get());
    root->always_relayout = true;
    root->mark_layout_dirty();
    // The counter is cleared after marking, so that the totals below count only the passes of the
    // calls that follow.
    root->layouts = 0;
    w->layout();
    EXPECT_EQ(root->layouts, 5);
    // layout_frame has the same cap of five: 5 + 5 = 10. The root is still dirty after each capped
    // call, so nothing marks it again, and the last layout needs one clean pass to reach 11.
    w->layout_frame();
    EXPECT_EQ(root->layouts, 10);
    root->always_relayout = false;
    w->layout();
    EXPECT_EQ(root->layouts, 11);
}

TEST_F(window_impl_test, state_rounds_stop_at_sixteen_and_resume_next_frame) {
    SP<test_control> root(new test_control("root"));
    window_impl* w = bare_window(root.get());
    log_capture captured;
    root->always_restate = true;
    root->mark_state_dirty();
    w->layout();
    // The root asks for another round on each update, so only the cap ends the call. What is left
    // pending carries over: 16, then 32, then one last round at 33 once the root stops asking.
    EXPECT_EQ(root->state_updates, 16);
    w->layout();
    EXPECT_EQ(root->state_updates, 32);
    // Both earlier calls ran into the cap, yet the message appears once.
    EXPECT_EQ(captured.count_starting_with("State updates still pending"), 1);
    root->always_restate = false;
    w->layout();
    EXPECT_EQ(root->state_updates, 33);
    EXPECT_FALSE(root->state_dirty());
}

TEST_F(window_impl_test, invalidation_widens_to_whole_units_and_ignores_empty_rectangles) {
    window_impl* w = bare_window();
    struct invalidate_case {
        rect given;
        rect written;
    };
    // Lower edges round down and upper edges round up, also below zero: -1.5 becomes -2 and 2.25
    // becomes 3. Rectangles of zero or negative size come back as given, fractions included, as
    // the 9.5 shows.
    const invalidate_case cases[] = {
        {{0.2, 0.7, 10.1, 10.5}, {0, 0, 11, 11}}, {{3, 4, 5, 6}, {3, 4, 5, 6}},
        {{-1.5, 2, 0.5, 2.25}, {-2, 2, 1, 3}},    {{5, 5, 5, 9}, {5, 5, 5, 9}}, // zero width: untouched
        {{5, 9.5, 8, 9.5}, {5, 9.5, 8, 9.5}},     {{6, 5, 5, 9}, {6, 5, 5, 9}},
    };
    for (const invalidate_case& c : cases) {
        // invalidate writes the widened rectangle back into its argument, so it works on a copy of
        // the constant case.
        rect r = c.given;
        w->invalidate(r);
        EXPECT_EQ(r, c.written) << c.given.x0 << "," << c.given.y0 << "," << c.given.x1 << "," << c.given.y1;
    }
}

TEST_F(window_impl_test, closing_twice_destroys_the_native_window_once) {
    SP<test_control> root(new test_control("root"));
    window_impl* w = open(root.get());
    SP<test_control> other_root(new test_control("other"));
    open(other_root.get()); // the last window's destruction would end the loop
    px_window_t* native = w->native_window();
    ASSERT_TRUE(px_headless_mapped(native));
    // The first close unmaps the window at once but leaves the destruction to the event loop. The
    // second must not queue another one, which the last pump checks.
    w->close();
    w->close();
    EXPECT_FALSE(px_headless_mapped(native));
    EXPECT_EQ(owner.destroyed, 0); // not inside the caller's own handling
    pump();
    EXPECT_EQ(owner.destroyed, 1);
    EXPECT_EQ(list_windows().size(), 1u);
    pump();
    EXPECT_EQ(owner.destroyed, 1);
}

TEST_F(window_impl_test, a_closure_that_outlives_its_window_does_nothing) {
    SP<test_control> root(new test_control("root"));
    window_impl* w = open(root.get());
    SP<test_control> other_root(new test_control("other"));
    window_impl* other = open(other_root.get());
    w->close();
    px_destroy_window(w->native_window()); // deletes the window before its closure runs
    EXPECT_EQ(owner.destroyed, 1);
    // The test still holds the root after its window is gone, so the control must have dropped its
    // pointer to that window.
    EXPECT_EQ(root->window(), nullptr);
    pump();
    EXPECT_EQ(owner.destroyed, 1);
    EXPECT_EQ(list_windows(), (std::vector<window_impl*>{other}));
}

TEST_F(window_impl_test, a_close_request_goes_to_the_owner) {
    SP<test_control> root(new test_control("root"));
    window_impl* w = open(root.get());
    SP<test_control> other_root(new test_control("other"));
    open(other_root.get());
    // A refusal leaves the window open, so the same window can be asked again below. Only the
    // second request, answered with true, destroys it.
    owner.close_answer = false;
    px_headless_close(w->native_window());
    pump();
    EXPECT_EQ(owner.close_requests, 1);
    EXPECT_EQ(owner.destroyed, 0);
    owner.close_answer = true;
    px_headless_close(w->native_window());
    pump();
    EXPECT_EQ(owner.close_requests, 2);
    EXPECT_EQ(owner.destroyed, 1);
}

TEST_F(window_impl_test, the_first_paint_time_is_logged_once_per_process) {
    // The threadsafe style runs the test program again for the child instead of only forking, so
    // the child does not inherit the state of this process. The child reports through its exit
    // code: 0 needs both windows painted and exactly one log line.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a fresh process: an earlier test of this one may have painted already.
    EXPECT_EXIT(
        {
            log_capture captured;
            SP<test_control> first(new test_control("first", nullptr, rgba8{0xFF0000FFu}));
            SP<test_control> second(new test_control("second", nullptr, rgba8{0xFF00FF00u}));
            window_impl* a = open(first.get());
            window_impl* b = open(second.get());
            const bool both_painted = px_headless_present_count(a->native_window()) > 0 &&
                                      px_headless_present_count(b->native_window()) > 0;
            std::exit(both_painted && captured.count_starting_with("first paint time: ") == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Advances a given number of times, counting the calls; the count is shared by the test.
class counted_animation : public control_animation {
public:
    // The counter belongs to the test because a finished animation is removed from its control,
    // and the count has to be readable after that.
    counted_animation(int& calls, int steps) : calls_(calls), steps_(steps) {}
    substring animated_property_name() const override { return "opacity"; }
    // The answer is true while steps remain. With 2 steps the first call leaves 1 and answers
    // true, the second leaves 0 and answers false, so it is advanced exactly twice.
    bool advance(double) override {
        ++calls_;
        return --steps_ > 0;
    }

private:
    int& calls_;
    int steps_;
};

// The control must already be in a window, since its window pointer is used unchecked. The
// animation is in the control's list before the window is told about the control.
void start_animation(control& c, int& calls, int steps) {
    c.animations().push_back(std::make_unique<counted_animation>(calls, steps));
    c.window()->add_animation(&c);
}

class window_animation_test : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        px_headless_config config;
        config.composition = false; // no frame pacing: the window's own 8 ms timer
        start(config);
        install_raster_renderer();
    }
    // One call moves the clock by a single timer period and then runs what has fallen due.
    void tick() {
        clock.advance(8);
        pump();
    }
};

TEST_F(window_animation_test, the_timer_ticks_every_eight_ms_until_nothing_animates) {
    SP<test_control> root(new test_control("root"));
    SP<test_control> child(new test_control("child"));
    root->add_child(child.get());
    open(root.get());
    int root_calls = 0, child_calls = 0;
    start_animation(*root, root_calls, 2);
    start_animation(*child, child_calls, 3); // the clock is armed: no second timer
    // The clock has not moved yet, so the timer is not due and nothing may advance.
    pump();
    EXPECT_EQ(root_calls + child_calls, 0);
    tick();
    EXPECT_EQ(root_calls, 1);
    EXPECT_EQ(child_calls, 1);
    // These ticks bring the total to four. The root stops at 2 calls and the child at 3, so the
    // fourth tick finds nothing left to advance.
    tick();
    tick();
    tick();
    EXPECT_EQ(root_calls, 2);
    EXPECT_EQ(child_calls, 3);
    EXPECT_TRUE(root->animations().empty());
    // The timer stopped; a new animation arms it again.
    int later_calls = 0;
    start_animation(*root, later_calls, 1);
    tick();
    EXPECT_EQ(later_calls, 1);
    EXPECT_EQ(child_calls, 3);
}

TEST_F(window_impl_test, paced_frames_drive_animations_and_stop_when_nothing_animates) {
    SP<test_control> root(new test_control("root"));
    window_impl* w = open(root.get());
    int calls = 0;
    start_animation(*root, calls, 2);
    // The answer tells whether a frame was being waited for, so true here means that starting the
    // animation also started the pacing.
    EXPECT_TRUE(px_headless_frame(1.0));
    pump();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(px_headless_frame(1.016));
    pump();
    EXPECT_EQ(calls, 2);
    // A tick with nothing to do stops the pacing.
    px_headless_frame(1.033);
    pump();
    // The tick before this one found no animation and asked for no further frame, so this one is
    // refused until a new animation starts the pacing again.
    EXPECT_FALSE(px_headless_frame(1.05));
    EXPECT_EQ(calls, 2);
    int again = 0;
    start_animation(*root, again, 1);
    EXPECT_TRUE(px_headless_frame(1.066));
    pump();
    EXPECT_EQ(again, 1);
    (void)w;
}

} // namespace
