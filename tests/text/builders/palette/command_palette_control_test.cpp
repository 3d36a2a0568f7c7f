// The palette's host before it reaches a window, its builder and its "move" command.
#include "text/builders/palette/command_palette_control.h"

#include <gtest/gtest.h>

#include "core/json/json_reader.h"

namespace {

// The environment and the entries are null, which is enough here because no palette is built from
// them without a window. The window notice is sent by hand to show that the notice alone builds
// nothing.
TEST(command_palette_control_test, nothing_shows_before_a_window_and_renders_keep_the_control) {
    bool closed = false;
    command_palette_builder builder(nullptr, nullptr, "fetch", {}, {}, [&] { closed = true; });
    SP<control> made = builder.create();
    auto* palette_host = dynamic_cast<command_palette_control*>(made.get());
    ASSERT_NE(palette_host, nullptr);
    palette_host->on_window_changed();
    EXPECT_EQ(palette_host->palette(), nullptr);
    EXPECT_EQ(palette_host->first_child(), nullptr);
    EXPECT_TRUE(builder.can_update(made.get()));
    // A plain control is refused, so can_update judges the kind of control and not just that there
    // is one.
    SP<control> other(new control);
    EXPECT_FALSE(builder.can_update(other.get()));
    EXPECT_FALSE(closed);
}

TEST(command_palette_control_test, move_takes_only_lines_with_a_direction) {
    SP<command_palette_control> host(new command_palette_control(nullptr, nullptr, "", {}, {}, nullptr));
    command* move = host->find_command("move");
    ASSERT_NE(move, nullptr);
    struct move_case {
        const char* args;
        bool enabled;
    };
    // Both values of forward are enabled, so what counts is that it is present as a boolean, not
    // that it is true. The number 1 does not stand in for a boolean, and a valid direction does
    // not help when by is something other than lines.
    const move_case cases[] = {
        {R"({"by": "lines", "forward": true})", true},  {R"({"by": "lines", "forward": false})", true},
        {R"({"by": "pages", "forward": true})", false}, {R"({"by": "lines"})", false},
        {R"({"by": "lines", "forward": 1})", false},    {"null", false},
    };
    for (const move_case& c : cases) {
        SCOPED_TRACE(c.args);
        const value args = parse_json(c.args).document;
        EXPECT_EQ(move->is_enabled(args), c.enabled);
        // Without a shown palette running it does nothing.
        move->run(args);
    }
}

} // namespace
