// Moving the focus: the order of the lost and gained notices, a stop control, focus as a leaf, a
// window without the keyboard focus, and the hook that gives the native window the focus (by default
// the platform's own call).
#include "ui/controls/tree/focus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/probe_control.h"

#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "platform/px_window_event_handler.h"

namespace {

// The hook is a plain function with no state of its own, so its records go to a list shared by all
// tests in this file; each new tree empties it.
std::vector<px_window_t*> hooked_windows;

void record_native_focus(px_window_t* native) {
    hooked_windows.push_back(native);
}

// root > a > a1, a2; root > b > b1, b2, on a fake window with a native window.
struct focus_tree {
    // Shared by all seven controls, so the lines show the order of notices across the tree. It is
    // declared first and so outlives the tree's handles to them.
    std::vector<std::string> log;
    fake_window window;
    SP<probe_control> root, a, a1, a2, b, b1, b2;

    focus_tree() {
        root = make("root");
        a = make("a");
        a1 = make("a1");
        a2 = make("a2");
        b = make("b");
        b1 = make("b1");
        b2 = make("b2");
        root->add_child(a.get());
        root->add_child(b.get());
        a->add_child(a1.get());
        a->add_child(a2.get());
        b->add_child(b1.get());
        b->add_child(b2.get());
        // Only an address to compare with, not a real native window. The recording hook installed
        // below keeps it from reaching the platform's focus call.
        window.native = reinterpret_cast<px_window_t*>(&window);
        window.set_root_control(root.get());
        hooked_windows.clear();
        set_native_focus_hook(record_native_focus);
    }
    // The hook outlives the tree, so it is taken out here; otherwise later tests would keep
    // recording instead of using the default.
    ~focus_tree() { set_native_focus_hook(nullptr); }

    SP<probe_control> make(const std::string& name) {
        return SP<probe_control>(new probe_control(name, &log));
    }

    // Swapping empties the log in the same step, so each expectation sees only the notices since
    // the previous take.
    std::vector<std::string> take_log() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
};

using lines = std::vector<std::string>;

} // namespace

TEST(focus, losers_hear_it_deepest_first_then_the_highest_changed_ancestor_and_the_chain_below_gain_it) {
    focus_tree t;
    focus(*t.a1);
    EXPECT_EQ(t.take_log(), (lines{"root gained", "a gained", "a1 gained"}));
    EXPECT_TRUE(is_focus_leaf(*t.a1));
    EXPECT_EQ(t.window.focus_notices, 0) << "nothing lost the focus";

    // Root is the highest control whose link changes, from a to b, so it hears gained again
    // although it never lost the focus. The losers below it are told first.
    focus(*t.b1);
    EXPECT_EQ(t.take_log(), (lines{"a1 lost", "a lost", "root gained", "b gained", "b1 gained"}));
    EXPECT_EQ(t.window.focus_notices, 1);
    EXPECT_EQ(t.a->focused_child(), t.a1.get()) << "links below the changed ancestor stay";

    // Only b's link changes this time, so the notices start at b and root hears nothing.
    focus(*t.b2);
    EXPECT_EQ(t.take_log(), (lines{"b1 lost", "b gained", "b2 gained"}));

    focus(*t.b2);
    EXPECT_TRUE(t.take_log().empty()) << "nothing changed";
    EXPECT_TRUE(hooked_windows.empty()) << "the window already has the focus";
}

TEST(focus, a_stop_control_bounds_the_links_and_keeps_the_window_out_of_it) {
    focus_tree t;
    focus(*t.a1);
    t.take_log();
    t.window.clear_records();

    // b is not on the focus chain: its link changes silently and root keeps pointing at a.
    focus(*t.b1, t.b.get());
    // Changing b's link moves no focus, because root still leads to a; the link only matters once
    // the chain passes through b.
    EXPECT_TRUE(t.take_log().empty());
    EXPECT_EQ(t.b->focused_child(), t.b1.get());
    EXPECT_EQ(t.root->focused_child(), t.a.get());

    // Inside the chain: a2 takes over below a, the window is not told.
    focus(*t.a2, t.a.get());
    EXPECT_EQ(t.take_log(), (lines{"a1 lost", "a gained", "a2 gained"}));
    EXPECT_EQ(t.window.focus_notices, 0);
}

TEST(focus, focus_as_leaf_takes_the_focus_from_the_controls_below) {
    focus_tree t;
    focus(*t.a1);
    t.take_log();
    // Cutting a's link makes it the end of the chain. It was focused already, so a1's loss is the
    // only notice.
    focus_as_leaf(*t.a);
    EXPECT_EQ(t.take_log(), (lines{"a1 lost"}));
    EXPECT_TRUE(is_focus_leaf(*t.a));
    EXPECT_EQ(t.a->focused_child(), nullptr);

    // The loss begins at a and not at a1, which left the chain in the previous step.
    focus_as_leaf(*t.b);
    EXPECT_EQ(t.take_log(), (lines{"a lost", "root gained", "b gained"}));
}

TEST(focus, nothing_is_focused_while_the_window_lacks_the_keyboard_focus) {
    focus_tree t;
    // The links are still set and the hook is asked for the native focus, but no control counts as
    // focused and no notice is sent until the window has the keyboard.
    t.window.focused = false;
    focus(*t.a1);
    EXPECT_TRUE(t.take_log().empty());
    EXPECT_FALSE(is_focused(*t.a1));
    EXPECT_EQ(t.root->focused_child(), t.a.get());
    EXPECT_EQ(hooked_windows, (std::vector<px_window_t*>{t.window.native}));

    // With a stop the native window is left alone.
    focus(*t.b1, t.b.get());
    EXPECT_EQ(hooked_windows.size(), 1u);

    // No new focus call is needed: root still leads to a and a to a1, so a1 becomes the leaf as
    // soon as the window reports the focus. The link below b, set with a stop, plays no part.
    t.window.focused = true;
    EXPECT_TRUE(is_focus_leaf(*t.a1));
}

namespace {

// A native window that only records that it exists.
class quiet_handler : public px_window_event_handler {
public:
    // Leaves events unhandled, so whatever the focus does in the test comes from the tree and the
    // platform.
    bool handle_event(px_event_t*) override { return false; }
    void paint(px_render_context*, const rect&, const rect*, int) override {}
    void layout() override {}
    void layout_frame() override {}
    bool query_owner() override { return true; }
    void close_request(std::function<void(bool)> reply) override { reply(true); }
    int cursor_at(vec2) override { return 0; }
    void drag_enter(px_drag_result&, vec2, const std::vector<std::string>&, int) override {}
    void drag_over(px_drag_result&, vec2, const std::vector<std::string>&, int) override {}
    void drag_leave() override {}
    int drop(vec2, px_drag_drop_data*) override { return 0; }
    void on_frame(double) override {}
    px_input_client* input_client() override { return nullptr; }
};

} // namespace

TEST(focus, without_a_hook_of_its_own_the_tree_gives_the_native_window_the_keyboard_focus) {
    // The variable must be set before the platform starts. The shutdown that follows ends any
    // platform left running in this process, so the start below is a fresh one.
    setenv("CORVANE_PLATFORM", "headless", 1);
    px_shutdown();
    ASSERT_TRUE(px_init("Corvane", "com.corvane"));
    {
        // The inner scope destroys the tree, and with it resets the hook, before the platform is
        // shut down.
        focus_tree t;
        // The tree's constructor has just installed the recording hook; null removes it so that
        // the default call is the one tested.
        set_native_focus_hook(nullptr);
        px_window_t* native = px_create_window(std::make_unique<quiet_handler>(), nullptr, 100, 100, "focus",
                                               rgba8{0xFF000000}, 0);
        ASSERT_NE(native, nullptr);
        px_show_window(native);
        // Replaces the constructor's placeholder address before the first focus call, since the
        // default hook hands this pointer to the platform.
        t.window.native = native;
        // Must be false, because a window that already has the focus is not asked for it again and
        // the native call would be skipped.
        t.window.focused = false;
        // Handles pending messages first, so the check below shows that showing the window did not
        // focus it already.
        px_pump_message_loop(0);
        EXPECT_FALSE(px_window_has_focus(native));
        focus(*t.b1);
        // Gives the platform a chance to process the focus request before its result is read.
        px_pump_message_loop(0);
        EXPECT_TRUE(px_window_has_focus(native));
    }
    px_shutdown();
}
