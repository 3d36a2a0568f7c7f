// The tool-tip aspect on the manual clock: the 650 ms delay only with the focus, the 617 ms rest
// rule, keys, tool-tip mode over empty space, what hides a tip, and where tips are placed.
#include "ui/window/support/window_test_support.h"

#include <optional>

#include "platform/px_placement.h"
#include "ui/window/aspects/window_tooltip_aspect.h"

namespace {

// A fixed-size content control that says who made it.
class tip_content : public test_control {
public:
    explicit tip_content(std::string text) : test_control(std::move(text)) {}
    measure_result measure(vec2) override {
        measure_result r;
        r.preferred = {60.2, 19.5};
        return r;
    }
};

// Offers tool tips whose key is the column of 50 units the point is in; key 0 is no tip.
class tip_source : public test_control {
public:
    explicit tip_source(std::string name) : test_control(std::move(name)) {}
    bool keyed = false;
    bool refuses_content = false;
    // The anchor the control narrows to, in its parent's coordinates.
    std::optional<rect> narrowed;
    int made = 0;

    uint64_t tool_tip_key(vec2 point) override {
        if (!keyed)
            return 1;
        const rect b = bounds_in_window();
        return uint64_t((point.x - b.x0) / 50) + 1;
    }
    SP<control> create_tool_tip(vec2 point, rect& anchor) override {
        if (refuses_content)
            return nullptr;
        if (narrowed)
            anchor = *narrowed;
        ++made;
        return make_sp<tip_content>(name + " " + std::to_string(tool_tip_key(point)));
    }
};

class window_tooltip_aspect_test : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        root = new test_control("root", &notes);
        a = new tip_source("a");
        b = new tip_source("b");
        root->add_child(a.get());
        root->add_child(b.get());
        a->set_bounds({10, 10, 110, 40});
        b->set_bounds({10, 60, 110, 90});
        w = open(root.get(), 300, 200);
        ASSERT_NE(w, nullptr);
        native = w->native_window();
        px_headless_configure_window(native, 100, 100, 300, 200);
        focus(true);
    }

    void focus(bool on) {
        px_headless_focus(native, on);
        pump();
    }
    void wait(int ms) {
        clock.advance(ms);
        pump();
    }
    void move(vec2 p) { pointer_move(native, p); }

    // The shown tool-tip windows (every other window of ours that is mapped).
    std::vector<px_window_t*> tips() {
        std::vector<px_window_t*> found;
        for (px_window_t* other : px_windows()) {
            if (other != native && px_headless_mapped(other))
                found.push_back(other);
        }
        return found;
    }
    // The name of the one shown tip's content, or "" when none shows.
    std::string shown() {
        const std::vector<px_window_t*> now = tips();
        if (now.size() != 1)
            return now.empty() ? "" : "several";
        auto* handler = static_cast<window_impl*>(px_event_handler(now[0]));
        return static_cast<test_control*>(handler->get_root_control())->name;
    }

    SP<test_control> root;
    SP<tip_source> a, b;
    window_impl* w = nullptr;
    px_window_t* native = nullptr;
};

TEST_F(window_tooltip_aspect_test, a_tip_shows_after_650_ms_of_rest_only_with_the_focus) {
    move({20, 20});
    wait(649);
    EXPECT_EQ(shown(), "");
    wait(1);
    EXPECT_EQ(shown(), "a 1");

    // Without the focus the window shows none, however long the pointer rests.
    move({150, 150});
    px_headless_button(native, px_button_left, true, {150, 150}); // ends the mode
    pump();
    focus(false);
    move({20, 70});
    wait(2000);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(b->made, 0);
}

TEST_F(window_tooltip_aspect_test, a_tip_shows_while_the_owner_window_has_the_focus) {
    SP<test_control> child_root = new test_control("child root");
    SP<tip_source> c = new tip_source("c");
    child_root->add_child(c.get());
    c->set_bounds({0, 0, 50, 50});
    window_impl* child = open(child_root.get(), 100, 100, w);
    ASSERT_NE(child, nullptr);
    px_headless_focus(child->native_window(), false);
    focus(true);
    pointer_move(child->native_window(), {10, 10});
    wait(700);
    EXPECT_EQ(c->made, 1);
    child->close();
    pump();
}

TEST_F(window_tooltip_aspect_test, the_check_wants_617_ms_since_the_last_change_of_key) {
    a->keyed = true;
    struct rest_case {
        int change_after_ms;
        const char* expected;
    };
    // The delay is armed when the target changes; a key change inside the same control only moves
    // the time the rest counts from.
    const rest_case cases[] = {{32, "a 2"}, {33, ""}, {100, ""}};
    for (const rest_case& c : cases) {
        SCOPED_TRACE(c.change_after_ms);
        move({150, 150});
        px_headless_button(native, px_button_left, true, {150, 150});
        pump();
        px_headless_button(native, px_button_left, false, {150, 150});
        pump();
        move({20, 20});
        wait(c.change_after_ms);
        move({70, 20}); // the second column: key 2
        wait(650 - c.change_after_ms);
        EXPECT_EQ(shown(), c.expected);
        wait(2000); // no second check comes
        EXPECT_EQ(shown(), c.expected);
    }
}

TEST_F(window_tooltip_aspect_test, a_new_key_in_tip_mode_replaces_the_tip_at_once) {
    a->keyed = true;
    move({20, 20});
    wait(650);
    ASSERT_EQ(shown(), "a 1");
    move({70, 20});
    EXPECT_EQ(shown(), "a 2");
    move({75, 25}); // same key: the tip stays
    EXPECT_EQ(shown(), "a 2");
    EXPECT_EQ(a->made, 2);
}

TEST_F(window_tooltip_aspect_test, empty_space_closes_the_tip_but_keeps_the_mode_for_650_ms) {
    move({20, 20});
    wait(650);
    ASSERT_EQ(shown(), "a 1");
    move({200, 20}); // empty space: closed at once
    EXPECT_EQ(shown(), "");
    wait(300);
    move({20, 70}); // another control within the delay: its tip shows without waiting
    EXPECT_EQ(shown(), "b 1");

    move({200, 20});
    wait(650); // the leave check ends the mode
    EXPECT_EQ(shown(), "");
    move({20, 20});
    EXPECT_EQ(shown(), "");
    wait(650);
    EXPECT_EQ(shown(), "a 1");
}

TEST_F(window_tooltip_aspect_test, a_button_leaving_or_losing_the_focus_hides_and_ends_the_mode) {
    struct hide_case {
        const char* what;
        std::function<void()> input;
    };
    const hide_case cases[] = {
        {"a button",
         [&] {
             px_headless_button(native, px_button_left, true, {20, 20});
         }},
        {"the pointer leaving", [&] { px_headless_leave(native); }},
        {"the focus leaving", [&] { px_headless_focus(native, false); }},
    };
    for (const hide_case& c : cases) {
        SCOPED_TRACE(c.what);
        focus(true);
        move({20, 20});
        wait(650);
        ASSERT_EQ(shown(), "a 1");
        c.input();
        pump();
        EXPECT_EQ(shown(), "");
        px_headless_button(native, px_button_left, false, {20, 20});
        pump();
        // Out of the mode: the next control waits again.
        focus(true);
        move({20, 70});
        EXPECT_EQ(shown(), "");
        wait(650);
        EXPECT_EQ(shown(), "b 1");
        move({200, 20});
        wait(650);
    }
}

TEST_F(window_tooltip_aspect_test, a_control_without_content_makes_no_window) {
    a->refuses_content = true;
    move({20, 20});
    wait(1000);
    EXPECT_TRUE(tips().empty());
    EXPECT_EQ(px_windows().size(), 1u);
}

TEST_F(window_tooltip_aspect_test, the_tip_goes_below_the_anchor_the_control_narrowed) {
    a->narrowed = rect{30, 5, 40, 25}; // in the root's coordinates
    move({20, 20});
    wait(650);
    const std::vector<px_window_t*> now = tips();
    ASSERT_EQ(now.size(), 1u);
    int x = 0, y = 0, width = 0, height = 0;
    px_headless_client_rect(now[0], &x, &y, &width, &height);
    EXPECT_EQ(x, 100 + 30);
    EXPECT_EQ(y, 100 + 25 + 1);
    // The preferred size rounded up to whole units.
    EXPECT_EQ(width, 61);
    EXPECT_EQ(height, 20);
}

TEST(tool_tip_position, stays_on_the_monitor) {
    const rect monitor{0, 0, 1000, 800};
    const vec2 size{100, 30};
    struct placement_case {
        const char* what;
        rect anchor;
        std::optional<rect> monitor;
        vec2 expected;
    };
    const placement_case cases[] = {
        {"below the anchor", {200, 100, 300, 120}, monitor, {200, 121}},
        {"above near the bottom", {200, 760, 300, 780}, monitor, {200, 730}},
        {"just fits below", {200, 600, 300, 669}, monitor, {200, 670}},
        {"shifted left at the right edge", {950, 100, 990, 120}, monitor, {900, 121}},
        {"never left of the left edge", {-40, 100, 10, 120}, monitor, {0, 121}},
        {"never above the top", {200, -50, 300, 790}, monitor, {200, 0}},
        {"a second monitor's edges", {1900, 300, 1990, 320}, rect{1000, 0, 2000, 800}, {1900, 321}},
        {"without a monitor", {950, 790, 990, 799}, std::nullopt, {950, 800}},
    };
    for (const placement_case& c : cases) {
        SCOPED_TRACE(c.what);
        const vec2 p = tool_tip_position(c.anchor, size, c.monitor);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }
}

} // namespace

// The program's factory may go before its windows (a failed start, a test whose set-up stopped
// half-way): the aspects of a window with a pending delay still cancel it safely as the window
// goes, and the delay never runs.
TEST_F(window_tooltip_aspect_test, a_window_that_outlives_its_factory_goes_safely) {
    move({20, 20}); // arms the tool-tip and hover delays
    factory.reset();
    px_destroy_window(native);
    native = nullptr;
    pump();
    wait(2000);
    EXPECT_EQ(a->made, 0);
}
