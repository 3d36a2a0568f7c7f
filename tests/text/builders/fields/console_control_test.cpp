// The console: lines kept before it opened arrive in order, the text never grows past 3000 log
// lines nor keeps undo groups, a line logged during an append is dropped, typing changes nothing,
// and Enter alone brings the view back to the end.
#include "core/concurrency/log_message_router.h"
#include "core/concurrency/work_queue.h"
#include "platform/px_event.h"
#include "render/support/text_font_support.h"
#include "render/text/font_factory.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/builders/fields/console_control.h"
#include "text/builders/fields/text_builder.h"
#include "text/view/environment/text_control_environment.h"
#include "text/view/render/token_renderer.h"
#include "text/view/render/token_renderer_factory.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace resources_test {
namespace {

// Logs from inside every append, as a buffer listener that logs would.
struct logging_handler : skyline_text_control::handler {
    // Must be set before the handler is assigned, since text_modified uses it unchecked.
    console_control* console = nullptr;
    void text_modified() override { console->on_log({}, "from inside the append"); }
};

px_event_t key_down(int32_t key, uint32_t modifiers = 0) {
    px_event_t event(px_event_key, nullptr);
    event.key = {true, key, modifiers};
    return event;
}

// Lines reach a console here in two ways: log() goes through the router and its queue, while a
// direct on_log call on the console skips both and appends at once.
class console_control_test : public resource_fixture {
protected:
    // Runs once before any fixture is constructed, so the test fonts are in place before the
    // environment member is made.
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    void SetUp() override {
        mount({{"Packages/", dir / "p", {}}});
        environment.views.fonts = environment.font_factory.get();
        environment.views.layouts = &layouts;
    }

    // The router only posts work, so the queue has to run before a line has any effect that a test
    // can check.
    void log(const std::string& text) {
        router.on_log({}, text.c_str());
        run_queue();
    }
    // Runs what the router posted, as the main loop would.
    void run_queue() {
        // Repeats until nothing is due, because a running item may post another. The due entries
        // are in a local vector, so such a post does not disturb the loop over them.
        for (;;) {
            std::vector<queue_entry> due;
            int64_t next = 0;
            queue.take_due(due, next);
            if (due.empty())
                return;
            for (queue_entry& entry : due)
                entry.item->run();
        }
    }
    // The cast is unchecked and relies on console_builder making a console_control. The returned
    // pointer is built before the local one lets go, so the console stays alive.
    SP<console_control> open() {
        console_builder builder(&environment, &router);
        SP<control> made = builder.create();
        return SP<console_control>(static_cast<console_control*>(made.get()));
    }
    static std::string text_of(console_control& console) { return console.text().view().buffer().text(); }

    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    token_renderer_factory layouts;
    // Declared before the router, which takes a reference to it: members are constructed in this
    // order and destroyed in reverse.
    work_queue queue;
    log_message_router router{queue};
};

TEST_F(console_control_test, shows_kept_lines_in_order_then_new_ones) {
    log("first");
    log("second\n");
    SP<console_control> console = open();
    EXPECT_EQ(text_of(*console), "first\nsecond\n") << "a line ending in a break gets no second one";
    log("third");
    EXPECT_EQ(text_of(*console), "first\nsecond\nthird\n");
    EXPECT_TRUE(console->text().view().buffer().read_only);

    bool word_wrap = false;
    console->text().view().attached_settings()->get_bool("word_wrap", word_wrap);
    EXPECT_TRUE(word_wrap);

    // Drops the test's reference so that the console closes; the next line must not be delivered
    // to it.
    console = nullptr;
    log("after the console closed");
    // All four lines count: "first", "second", "third" and the one after closing, whether or not a
    // console was open.
    EXPECT_EQ(router.kept_count(), 4u) << "the router lives on without its listener";
}

TEST_F(console_control_test, keeps_the_last_3000_lines_without_undo) {
    SP<console_control> console = open();
    TextBuffer& buffer = console->text().view().buffer();
    // Each message gets a break appended, so 3000 of them make 3001 rows, the last one empty.
    for (int i = 1; i <= 3000; ++i)
        console->on_log({}, ("line " + std::to_string(i)).c_str());
    EXPECT_EQ(buffer.line_count(), 3001) << "3000 lines and the empty one after the last break";
    EXPECT_EQ(buffer.region_text({0, 7, -1.0}), "line 1\n");

    console->on_log({}, "line 3001");
    EXPECT_EQ(buffer.line_count(), 3001);
    EXPECT_EQ(buffer.region_text({0, 7, -1.0}), "line 2\n") << "exactly the first line went";

    console->on_log({}, "a\nb\nc");
    EXPECT_EQ(buffer.line_count(), 3001);
    EXPECT_EQ(buffer.region_text({0, 7, -1.0}), "line 5\n") << "as many lines went as came";
    const std::string text = buffer.text();
    EXPECT_EQ(text.substr(text.size() - 16), "line 3001\na\nb\nc\n");
    EXPECT_TRUE(buffer.undo_history().empty());
    EXPECT_FALSE(buffer.can_undo());
}

TEST_F(console_control_test, a_line_logged_during_an_append_is_dropped) {
    SP<console_control> console = open();
    auto* handler = new logging_handler;
    handler->console = console.get();
    console->text().assign_handler(handler);
    // The append calls text_modified, which logs again while on_log is still running. Were that
    // inner line accepted, its own append would log once more, without end.
    console->on_log({}, "outer");
    EXPECT_EQ(text_of(*console), "outer\n");
    // With the handler gone, the next append is a plain one, so "next" could be missing only if
    // the guard had stayed set.
    console->text().assign_handler(nullptr);
    console->on_log({}, "next");
    EXPECT_EQ(text_of(*console), "outer\nnext\n") << "the guard is lifted after the append";
}

TEST_F(console_control_test, typing_changes_nothing) {
    log("kept");
    SP<console_control> console = open();
    value::object args;
    args["characters"] = value("typed");
    // Text is tried both as an insert command and as a character event, since each takes its own
    // way into the control.
    console->text().run_command(substring("insert"), value(args), {});
    px_event_t typed(px_event_char, nullptr);
    typed.character.code_point = 'x';
    console->text().handle_event(typed);
    EXPECT_EQ(text_of(*console), "kept\n");
}

TEST_F(console_control_test, enter_alone_scrolls_to_the_end) {
    SP<console_control> console = open();
    for (int i = 0; i < 200; ++i)
        console->on_log({}, "a line long enough to be seen");
    // The scroll limit depends on the size of the view, so bounds and layout come before it is
    // read.
    console->set_bounds({0, 0, 300, 120});
    console->update_layout();
    TextBufferView& view = console->text().view();
    // If the limit were 0, the top and the end would be the same place and the cases below could
    // not tell scrolling from staying.
    ASSERT_GT(view.scroll_limit().y, 0.0) << "the text is taller than the console";
    EXPECT_EQ(view.target_position.y, view.scroll_limit().y) << "a console opens at its end";

    struct key_case {
        const char* name;
        px_event_t event;
        bool consumed;
    };
    // Both Enter keys count, but only without a modifier; other keys are left for the text
    // control.
    const key_case cases[] = {
        {"enter", key_down(px_key_enter), true},
        {"keypad enter", key_down(px_key_keypad_enter), true},
        {"shift enter", key_down(px_key_enter, px_mod_shift), false},
        {"ctrl keypad enter", key_down(px_key_keypad_enter, px_mod_ctrl), false},
        {"a letter", key_down('a'), false},
    };
    for (const key_case& c : cases) {
        // Back to the top before each case, so that being at the end afterwards can only come from
        // preview_event.
        view.set_viewport_position({0, 0}, false);
        EXPECT_EQ(console->preview_event(c.event), c.consumed) << c.name;
        // The same flag serves twice: a consumed key must have scrolled to the end, and an
        // unconsumed one must not have.
        EXPECT_EQ(view.target_position.y == view.scroll_limit().y, c.consumed) << c.name;
    }
}

} // namespace
} // namespace resources_test
