// A history input rendered into controls and driven as a page would: the line-moving keys step
// through the entries only from the field's first or last line, picks from the dropdown arrive as
// positions, and the field follows the input's text.
#include "core/json/json_value.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/builders/fields/history_input_builders.h"
#include "text/builders/fields/text_builder.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/builders/menus/dropdown_list_button.h"
#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/dispatch.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace resources_test {
namespace {

// Renders a history_input into a field, drives it with edits and "move" commands, and carries the
// answers back as a page does. The controls do not change the input: they send
// history_input_message values, which collect in a list. run_page applies them to the input,
// renders it again and updates the existing controls, which brings the new text into the field.
// Tests that only ask whether a command is enabled, or what the dropdown sends, skip that loop.
// Those using the field must first create the root control.
value move_args(bool forward) {
    value::object args;
    args["by"] = value("lines");
    args["forward"] = value(forward);
    return value(std::move(args));
}

class history_input_builders_test : public resource_fixture {
protected:
    void SetUp() override {
        mount({{"Packages/", dir / "p", {}}});
        // Submitted oldest first, so "second" is the newest entry and the first one a step back
        // shows.
        for (const char* entry : {"first", "second"}) {
            input.set_text(entry);
            input.submit();
        }
        // Each test starts with an empty draft after the two entries.
        input.set_text("");
    }

    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    history_input input{text_history::no_duplicates};
    std::vector<history_input_message> sent;
    // Null until a test assigns it; field(), put_caret(), press() and run_page() all dereference
    // it.
    SP<control> root;

    // The callback only stores messages, so the input does not change in the middle of a key press
    // or an edit but later, in run_page.
    std::unique_ptr<control_builder> builder() {
        return render_input(
            input, &environment, [](text_builder& field) { field.set_placeholder("Search"); },
            [this](history_input_message m) { sent.push_back(std::move(m)); });
    }
    // One turn of the page's loop: the messages are applied and the input rendered again.
    void run_page() {
        for (const history_input_message& m : sent)
            input.update(m);
        // Cleared before the update, so anything the new rendering sends stays in the list. That
        // is how a test can check that the field's sync reports nothing.
        sent.clear();
        std::unique_ptr<control_builder> next = builder();
        ASSERT_TRUE(next->can_update(root.get()));
        next->update(*root);
    }
    // The cast is unchecked and holds only for a root made by builder().
    skyline_text_control& field() { return *static_cast<history_container&>(*root).text_control(); }
    void put_caret(int64_t a, int64_t b) { field().view().selection()->regions().regions = {{a, b, -1.0}}; }
    // A key bound to "move", as the window runs it: along the focus chain.
    bool press(bool forward) {
        // The message keeps a pointer to the arguments, so they need a named value that outlives
        // the dispatch.
        const value args = move_args(forward);
        control_message message;
        message.name = substring("move");
        message.arguments = &args;
        // A non-null result means that some control on the focus chain took the command, not
        // necessarily the history container.
        return dispatch_focus_message(message_kind::run_command, message, *root) != nullptr;
    }
};

// The field goes from the draft "abc" back to "second", which is edited to "second!", forward to
// the draft, and back again to find the edit.
TEST_F(history_input_builders_test, keys_step_through_entries_and_keep_edits) {
    root = builder()->create();
    ASSERT_NE(static_cast<history_container&>(*root).text_control(), nullptr);
    EXPECT_EQ(field().text(), "");

    field().view().buffer().insertCharacters(0, u32_range(std::u32string(U"abc")), true, true);
    ASSERT_EQ(sent.size(), 1u) << "typing reaches the page";
    EXPECT_EQ(sent[0].kind, history_input_message::text_changed);
    EXPECT_EQ(sent[0].text, "abc");
    run_page();

    put_caret(3, 3);
    EXPECT_TRUE(press(false));
    run_page();
    EXPECT_EQ(field().text(), "second") << "Up shows the newest entry";
    EXPECT_TRUE(sent.empty()) << "the field's sync is not reported back";

    // "second" has 6 characters, so the mark lands at its end. run_page stores the edited text in
    // the input before the next key steps away from it.
    field().view().buffer().insertCharacters(6, u32_range(std::u32string(U"!")), true, true);
    run_page();
    put_caret(0, 0);
    EXPECT_TRUE(press(true));
    run_page();
    EXPECT_EQ(field().text(), "abc") << "Down returns to the draft";
    put_caret(0, 0);
    EXPECT_TRUE(press(false));
    run_page();
    EXPECT_EQ(field().text(), "second!") << "the edit stayed with its entry";
}

TEST_F(history_input_builders_test, move_is_enabled_only_for_one_caret_on_an_outer_line) {
    input.set_text("one\ntwo\nthree");
    root = builder()->create();
    auto& container = static_cast<history_container&>(*root);
    command* move = container.find_command(substring("move"));
    ASSERT_NE(move, nullptr);
    struct enable_case {
        const char* name;
        std::vector<text_region> carets;
        bool back;
        bool forward;
    };
    // The lines start at 0, 4 and 8, so carets at 2, 5 and 10 fall on the first, middle and last
    // line. Back needs the first line and forward the last, while a selection or a second caret
    // rules out both.
    const std::vector<enable_case> cases = {
        {"caret on the first line", {{2, 2, -1.0}}, true, false},
        {"caret on the middle line", {{5, 5, -1.0}}, false, false},
        {"caret on the last line", {{10, 10, -1.0}}, false, true},
        {"a selection", {{0, 2, -1.0}}, false, false},
        {"two carets", {{0, 0, -1.0}, {10, 10, -1.0}}, false, false},
    };
    for (const enable_case& c : cases) {
        field().view().selection()->regions().regions = c.carets;
        EXPECT_EQ(move->is_enabled(move_args(false)), c.back) << c.name;
        EXPECT_EQ(move->is_enabled(move_args(true)), c.forward) << c.name;
    }

    // Wide enough that each line is one row.
    field().set_bounds({0, 0, 400, 100});
    field().view().set_view_width(400);
    // On the middle line the container's command is disabled, so the press passes it by and is
    // still handled. The empty list shows that no history step was sent.
    put_caret(5, 5);
    EXPECT_TRUE(press(false)) << "the field moves its own caret";
    EXPECT_TRUE(sent.empty());
    // Starts at -1, so a row that was never written fails the check.
    int32_t row = -1;
    int32_t column = 0;
    field().view().buffer().row_col(field().view().selection()->regions()[0].b, row, column);
    EXPECT_EQ(row, 0) << "up one line";

    // From here a step back would be enabled, so only the arguments can be the reason for a
    // refusal.
    put_caret(0, 0);
    value::object bad_by;
    bad_by["by"] = value("pages");
    bad_by["forward"] = value(false);
    value::object no_direction;
    no_direction["by"] = value("lines");
    for (const value& args : {value(bad_by), value(no_direction), value()}) {
        EXPECT_FALSE(move->is_enabled(args));
        // Run although disabled, to show that run checks its arguments too and does not rely on
        // the caller asking is_enabled first.
        move->run(args);
    }
    EXPECT_TRUE(sent.empty()) << "bad arguments run nothing";
}

// A single line is both the first and the last, so a caret inside the word allows both directions.
TEST_F(history_input_builders_test, one_line_fields_step_both_ways) {
    input.set_text("word");
    root = builder()->create();
    command* move = root->find_command(substring("move"));
    put_caret(2, 2);
    EXPECT_TRUE(move->is_enabled(move_args(false)));
    EXPECT_TRUE(move->is_enabled(move_args(true)));
}

TEST_F(history_input_builders_test, the_dropdown_sends_the_chosen_position) {
    // These ten come on top of the two from SetUp, twelve in all, of which the dropdown lists the
    // newest 8. The last has 40 characters, so its label is cut to 32 and three dots.
    for (int i = 0; i < 10; ++i) {
        input.set_text(i == 9 ? std::string(40, 'z') : "entry " + std::to_string(i));
        input.submit();
    }
    std::unique_ptr<control_builder> made =
        render_history_dropdown(input, [this](history_input_message m) { sent.push_back(std::move(m)); });
    SP<control> button = made->create();
    auto& list = dynamic_cast<dropdown_list_button_control&>(*button);
    ASSERT_EQ(list.entries.size(), 8u);
    EXPECT_EQ(list.entries[0].second, std::string(32, 'z') + "...");
    EXPECT_EQ(list.entries[1].second, "entry 8");

    // The whole string must be a number: "3x" and the empty string send nothing.
    list.on_select("3");
    list.on_select("3x");
    list.on_select("");
    ASSERT_EQ(sent.size(), 1u) << "only a position is sent";
    EXPECT_EQ(sent[0].kind, history_input_message::select);
    EXPECT_EQ(sent[0].position, 3);
    input.update(sent[0]);
    // Positions count from 0 at the newest: the long one, "entry 8", "entry 7", then "entry 6" at
    // 3.
    EXPECT_EQ(input.text(), "entry 6");
}

} // namespace
} // namespace resources_test
