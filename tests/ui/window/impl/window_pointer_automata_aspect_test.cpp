// Pointer bindings through a whole window: wheel notches gathered into steps, click counts, exact
// held keys and buttons, press and release pairs, and the "event" argument under a UI scale.
#include "ui/window/support/window_test_support.h"

#include "platform/pixel_snap.h"
#include "platform/support/json_values.h"
#include "platform/window/log_flags.h"
#include "platform/window/pointer_binding.h"

namespace {

class pointer_automata_test : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        root = SP<test_control>(new test_control("root", &notes));
        root->takes_commands = true;
        w = open(root.get(), 200, 100);
        ASSERT_NE(w, nullptr);
        w->set_pointer_bindings(&table);
    }
    void TearDown() override {
        ui_scale = 1;
        log_commands = false;
        window_test::TearDown();
    }

    void bind(const std::string& json) { parse_pointer_bindings(table, parse_value(json)); }

    bool wheel(double x, double y, uint32_t modifiers = 0) {
        px_event_t e(px_event_scroll, w->native_window());
        e.scroll.position = {50, 50};
        e.scroll.wheel_x = x;
        e.scroll.wheel_y = y;
        e.scroll.modifiers = modifiers;
        return w->handle_event(&e);
    }
    bool button(int32_t number, int32_t click_count, uint32_t modifiers = 0, vec2 position = {50, 50}) {
        px_event_t e(px_event_mouse_button, w->native_window());
        e.button.position = position;
        e.button.button = number;
        e.button.click_count = click_count;
        e.button.modifiers = modifiers;
        return w->handle_event(&e);
    }
    std::vector<std::string> take_commands() { return std::exchange(root->commands, {}); }

    pointer_binding_table table;
    SP<test_control> root;
    window_impl* w = nullptr;
};

using commands = std::vector<std::string>;

TEST_F(pointer_automata_test, wheel_notches_gather_into_whole_steps) {
    bind(R"([{"button": "scroll_down", "command": "down"}, {"button": "scroll_up", "command": "up"},
             {"button": "scroll_right", "command": "right"}, {"button": "scroll_left", "command": "left"}])");
    // 0.4 runs nothing; two more reach 1.2: one step, 0.2 kept, so 0.8 more is the next step.
    EXPECT_FALSE(wheel(0, 0.4));
    EXPECT_FALSE(wheel(0, 0.4));
    EXPECT_TRUE(wheel(0, 0.4));
    EXPECT_EQ(take_commands(), (commands{"down"}));
    EXPECT_FALSE(wheel(0, 0.7));
    EXPECT_TRUE(wheel(0, 0.1));
    EXPECT_EQ(take_commands(), (commands{"down"}));

    // -2.5 runs "up" twice and keeps -0.5; -0.5 more is one more step.
    EXPECT_TRUE(wheel(0, -2.5));
    EXPECT_EQ(take_commands(), (commands{"up", "up"}));
    EXPECT_TRUE(wheel(0, -0.5));
    EXPECT_EQ(take_commands(), (commands{"up"}));

    // Vertical steps first; the horizontal total waits for an event without one.
    EXPECT_TRUE(wheel(1.5, 1));
    EXPECT_EQ(take_commands(), (commands{"down"}));
    EXPECT_TRUE(wheel(0.2, 0));
    EXPECT_EQ(take_commands(), (commands{"right"}));
    EXPECT_TRUE(wheel(-1.8, 0));
    EXPECT_EQ(take_commands(), (commands{"left"}));

    // A button event drops what was gathered.
    EXPECT_FALSE(wheel(0, 0.9));
    button(1, 1);
    EXPECT_FALSE(wheel(0, 0.9));
    EXPECT_TRUE(take_commands().empty());
}

TEST_F(pointer_automata_test, wheel_commands_need_the_exact_held_keys) {
    bind(R"([{"button": "scroll_down", "command": "down"},
             {"button": "scroll_down", "modifiers": ["ctrl"], "command": "zoom_out", "args": {"by": 1}}])");
    EXPECT_TRUE(wheel(0, 1, px_mod_ctrl));
    EXPECT_TRUE(wheel(0, 1));
    // No binding for shift: the step is spent, nothing runs, and the event goes unconsumed.
    EXPECT_FALSE(wheel(0, 1, px_mod_shift));
    EXPECT_FALSE(wheel(0, 0.5));
    EXPECT_EQ(take_commands(), (commands{"zoom_out {\"by\": 1}", "down"}));
}

TEST_F(pointer_automata_test, click_counts_choose_the_press_command) {
    bind(R"([{"button": "button1", "count": 1, "press_command": "single"},
             {"button": "button1", "count": 2, "press_command": "double"},
             {"button": "button1", "count": 3, "press_command": "triple", "press_args": [3]}])");
    for (int32_t count : {1, 2, 3, 4}) {
        EXPECT_TRUE(button(1, count, px_mod_left_button)) << count;
        button(1, 0);
    }
    EXPECT_EQ(take_commands(),
              (commands{"single {\"event\": {\"button\": 1, \"x\": 50.0, \"y\": 50.0}}",
                        "double {\"event\": {\"button\": 1, \"x\": 50.0, \"y\": 50.0}}",
                        // Arguments that are not an object get no event.
                        "triple [3]", "single {\"event\": {\"button\": 1, \"x\": 50.0, \"y\": 50.0}}"}));
}

TEST_F(pointer_automata_test, a_release_completes_only_the_press_of_its_button) {
    bind(R"([{"button": "button1", "command": "click", "args": {"a": 1}},
             {"button": "button2", "command": "menu"},
             {"button": "button1", "count": 2, "command": "double_click"}])");
    // A press without a press command is remembered but not consumed.
    EXPECT_FALSE(button(1, 1, px_mod_left_button));
    EXPECT_TRUE(button(1, 0, 0, {60, 70}));
    EXPECT_EQ(take_commands(),
              (commands{"click {\"a\": 1, \"event\": {\"button\": 1, \"x\": 60.0, \"y\": 70.0}}"}));

    // The release looks for the click count of its press.
    button(1, 2, px_mod_left_button);
    button(1, 0);
    EXPECT_EQ(take_commands(),
              (commands{"double_click {\"event\": {\"button\": 1, \"x\": 50.0, \"y\": 50.0}}"}));

    // A release of button 2 after a press of button 1 runs nothing.
    button(1, 1, px_mod_left_button);
    EXPECT_FALSE(button(2, 0, px_mod_left_button));
    EXPECT_TRUE(take_commands().empty());

    // A press that a control consumed never completes a click.
    root->handler_takes = {px_event_mouse_button};
    EXPECT_TRUE(button(1, 1, px_mod_left_button));
    root->handler_takes = {};
    EXPECT_FALSE(button(1, 0));
    EXPECT_TRUE(take_commands().empty());
}

TEST_F(pointer_automata_test, held_keys_and_buttons_must_match_exactly) {
    bind(R"([{"button": "button1", "press_command": "plain"},
             {"button": "button1", "modifiers": ["shift"], "press_command": "extend"},
             {"button": "button1", "press_command": "later_plain"},
             {"button": "button3", "modifiers": ["button1"], "press_command": "chord"}])");
    struct case_t {
        int32_t button;
        uint32_t modifiers;
        const char* command; // null: nothing runs
    };
    const case_t cases[] = {
        // The later of two equal bindings wins; the pressed button's own held bit does not count.
        {1, px_mod_left_button, "later_plain"},
        {1, px_mod_left_button | px_mod_shift, "extend"},
        {1, px_mod_left_button | px_mod_shift | px_mod_ctrl, nullptr},
        {1, px_mod_left_button | px_mod_right_button, nullptr},
        {3, px_mod_middle_button | px_mod_left_button, "chord"},
        {3, px_mod_middle_button, nullptr},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(button(c.button, 1, c.modifiers), c.command != nullptr) << c.button << " " << c.modifiers;
        button(c.button, 0);
        const std::vector<std::string> ran = take_commands();
        const std::string name = ran.empty() ? "" : ran[0].substr(0, ran[0].find(' '));
        EXPECT_EQ(name, c.command ? c.command : "") << c.button << " " << c.modifiers;
    }
}

TEST_F(pointer_automata_test, event_positions_are_divided_by_the_ui_scale) {
    bind(R"([{"button": "button2", "command": "menu"}])");
    ui_scale = 2;
    log_commands = true;
    log_capture logged;
    button(2, 1, px_mod_right_button, {200, 80});
    button(2, 0, 0, {200, 80});
    const std::string expected = "menu {\"event\": {\"button\": 2, \"x\": 100.0, \"y\": 40.0}}";
    EXPECT_EQ(take_commands(), (commands{expected}));
    EXPECT_TRUE(logged.contains("command: " + expected));
}

TEST_F(pointer_automata_test, a_step_that_replaces_the_root_leaves_the_next_step_a_live_tree) {
    bind(R"([{"button": "scroll_up", "command": "up"}])");
    SP<test_control> second(new test_control("second", &notes));
    SP<test_control> first(new test_control("first", &notes));
    first->takes_commands = true;
    first->on_command = [&] {
        if (w->get_root_control() != second.get())
            w->set_root_control(second.get());
    };
    w->set_root_control(first.get());
    first = nullptr; // the window holds the only reference
    notes.clear();
    EXPECT_TRUE(wheel(0, -2));
    EXPECT_EQ(w->get_root_control(), second.get());
    // Both steps go to the tree the wheel event came to.
    EXPECT_EQ(notes, (std::vector<std::string>{"first scroll", "first command up", "first command up"}));
}

TEST_F(pointer_automata_test, without_a_table_or_a_bound_command_nothing_is_consumed) {
    bind(R"([{"button": "button1", "command": "bad {"}])");
    log_capture logged;
    button(1, 1);
    EXPECT_FALSE(button(1, 0));
    EXPECT_TRUE(logged.contains("Unable to parse command: bad {"));
    w->set_pointer_bindings(nullptr);
    EXPECT_FALSE(wheel(0, 3));
    EXPECT_TRUE(take_commands().empty());
}

} // namespace
