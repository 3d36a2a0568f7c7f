// Command texts split and written back, the "event" arguments of links and pointer commands under
// a UI scale, modifier keys, and the event arguments of context menus.
#include <gtest/gtest.h>

#include <string>

#include "platform/pixel_snap.h"
#include "platform/px_event.h"
#include "platform/support/json_values.h"
#include "platform/window/command_string.h"

namespace {

// Restores the UI scale a test changed.
class ui_scale_guard {
public:
    explicit ui_scale_guard(double scale) : saved_(ui_scale) { ui_scale = scale; }
    ~ui_scale_guard() { ui_scale = saved_; }

private:
    double saved_;
};

TEST(command_string, split) {
    struct case_t {
        const char* text;
        bool ok;
        const char* name;
        const char* args; // JSON of the arguments after the call
    };
    const case_t cases[] = {
        {"fetch", true, "fetch", "null"},
        {"", false, "", "null"},
        {"show_panel {\"panel\": \"console\"}", true, "show_panel", "{\"panel\": \"console\"}"},
        {"move [1, 2]", true, "move", "[1, 2]"},
        // Everything after the first space is JSON, so a name cannot hold a space.
        {"two words", false, "two", "null"},
        // An empty JSON text reads as null.
        {"fetch ", true, "fetch", "null"},
        {"run {\"a\": 1} trailing", false, "run", "null"},
    };
    for (const case_t& c : cases) {
        std::string name;
        value args;
        EXPECT_EQ(split_command_string(c.text, name, args), c.ok) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(json_text(args), c.args) << c.text;
    }
    // Without arguments in the text, the caller's arguments stay.
    std::string name;
    value args = parse_value(R"({"kept": true})");
    EXPECT_TRUE(split_command_string("fetch", name, args));
    EXPECT_EQ(json_text(args), R"({"kept": true})");
}

TEST(command_string, format_leaves_out_null_and_empty_object_arguments) {
    std::string buffer = "old contents";
    EXPECT_EQ(format_command_string("fetch", value(), buffer), "fetch");
    EXPECT_EQ(format_command_string("fetch", value::make_object(), buffer), "fetch");
    EXPECT_EQ(format_command_string("fetch", value::make_array(), buffer), "fetch []");
    EXPECT_EQ(format_command_string("show", parse_value(R"({"b": 2, "a": "x"})"), buffer),
              R"(show {"a": "x", "b": 2})");
    // What format writes splits back to the same name and arguments.
    std::string name;
    value args;
    ASSERT_TRUE(split_command_string(buffer, name, args));
    EXPECT_EQ(name, "show");
    EXPECT_EQ(json_text(args), R"({"a": "x", "b": 2})");
}

TEST(command_string, link_event_arguments) {
    struct case_t {
        const char* text;
        uint32_t modifiers;
        const char* expected;
    };
    const case_t cases[] = {
        {"open", 0, R"(open {"event": {"modifier_keys": {}, "x": 10.5, "y": 20.0}})"},
        {"open {\"path\": \"a\"}", px_mod_ctrl | px_mod_shift,
         R"(open {"event": {"modifier_keys": {"ctrl": true, "primary": true, "shift": true}, "x": 10.5, "y": 20.0}, "path": "a"})"},
        {"open [1, 2]", px_mod_alt | px_mod_super,
         R"(open {"event": {"modifier_keys": {"alt": true, "super": true}, "x": 10.5, "y": 20.0}})"},
        // An "event" the link already carries is kept as it is.
        {"open {\"event\": 5}", px_mod_ctrl, R"(open {"event": 5})"},
        {"open {bad", px_mod_ctrl, "open {bad"},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(make_event_args(c.text, vec2{10.5, 20}, c.modifiers), c.expected) << c.text;
}

TEST(command_string, event_positions_do_not_depend_on_the_ui_scale) {
    ui_scale_guard scale(2);
    value event = value::make_object();
    set_event_position_args(event, 200, 80);
    EXPECT_EQ(json_text(event), R"({"x": 100.0, "y": 40.0})");
    double x = -1, y = -1;
    get_event_position_args(event, x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 80);

    // A missing member keeps the caller's value, which is still scaled.
    x = 7;
    y = 9;
    get_event_position_args(parse_value(R"({"y": 1.25, "x": "no"})"), x, y);
    EXPECT_EQ(x, 14);
    EXPECT_EQ(y, 2.5);

    ui_scale_guard fractional(1.5);
    int32_t ix = 0, iy = 3;
    get_event_position_args(parse_value(R"({"x": 3})"), ix, iy);
    EXPECT_EQ(ix, 4);
    EXPECT_EQ(iy, 4);
}

TEST(command_string, menu_event_arguments_reach_nested_items) {
    value menu = parse_value(R"([
        {"command": "plain"},
        {"command": "with_args", "args": {"a": 1, "event": "old"}},
        {"command": "array_args", "args": [1]},
        {"caption": "group", "children": [
            {"command": "child"},
            {"caption": "deeper", "children": [{"command": "grandchild", "args": {}}]}
        ]},
        "not an item"
    ])");
    set_menu_event_args(menu, parse_value(R"({"x": 1})"));
    EXPECT_EQ(json_text(menu),
              json_text(parse_value(
                  R"([{"args":{"event":{"x":1}},"command":"plain"},)"
                  R"({"args":{"a":1,"event":{"x":1}},"command":"with_args"},)"
                  R"({"args":[1],"command":"array_args"},)"
                  R"({"caption":"group","children":[{"args":{"event":{"x":1}},"command":"child"},)"
                  R"({"caption":"deeper","children":[{"args":{"event":{"x":1}},"command":"grandchild"}]}]},)"
                  R"("not an item"])")));
}

} // namespace
