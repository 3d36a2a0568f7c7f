// The text control's answers to binding context rules, as one table over a small buffer with two
// selections; then the "setting." keys, the handler's fallback and a bad pattern.
#include "core/base/log.h"
#include "platform/window/key_binding.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/support/view_fixture.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/support/scripted_text_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::scripted_text_control;
using op = context_operator;

// Asks a text control the questions that key binding rules ask, and compares the answers. The
// fixture holds a selected word and a bare caret inside a comment, so a rule that needs one region
// to match and a rule that needs all of them can give different answers. Keys the control knows
// are answered from its own state, keys starting with "setting." from the settings, and the rest
// are passed to the handler if there is one. The control reads the regions and flags when it is
// asked, so a test can change them between two questions.
struct context_fixture : view_fixture {
    SP<scripted_text_control> text;
    // "one two" / "/* c */ x"; the first region selects "two", the second is a caret in the comment.
    context_fixture() : view_fixture(U"one two\n/* c */ x") {
        text = make_sp<scripted_text_control>(
            view.get(), text_control_init_data{.parts = &standard_text_control_parts()});
        view->selection()->regions().regions = {{4, 7, -1.0}, {11, 11, -1.0}};
    }
    // With match_all false one matching region is enough; with true a single region that fails
    // makes the answer false.
    bool ask(const char* key, op o, value operand, bool match_all = false) {
        return text->query_context({key, o, std::move(operand), match_all});
    }
};

struct row {
    const char* key;
    op o;
    value operand;
    bool match_all;
    bool expected;
};

TEST(text_control_context, the_key_table) {
    context_fixture f;
    // A real edit is made under the name of the insert command, which gives the "last_command" and
    // "last_modifying_command" rows something to find.
    f.buffer->begin_edit(R"(insert {"characters":"z"})");
    // 17 is the end of the text, so the offsets 4, 7 and 11 still mean the same places afterwards.
    f.insert(17, U"z");
    f.buffer->end_edit();
    // The regions are put back because an edit may move them, and the rows rely on these exact
    // two.
    f.view->selection()->regions().regions = {{4, 7, -1.0}, {11, 11, -1.0}};
    // The regex_match rows need the whole text to match and regex_contains rows only a part. The
    // text before the first region's end is "one two", which matches whole; for the caret it is
    // the start of the comment, which has no "two", so the match_all row fails. Operand types
    // count as well: two selections equal the integer 2 but not the floating 2.0. An operator that
    // a key doesn't support gives false, as "text" with equal does even though "two" is selected.
    const row rows[] = {
        {"auto_complete_primed", op::equal, value(false), false, true},
        {"auto_complete_visible", op::not_equal, value(true), false, true},
        {"control", op::equal, value("text_control"), false, true},
        {"control", op::equal, value("skyline_text_control"), false, true},
        {"control", op::not_equal, value("button"), false, true},
        {"control", op::equal, value(true), false, false},
        {"eol_selector", op::equal, value("source"), false, true},
        {"eol_selector", op::not_equal, value("comment"), false, true},
        {"following_text", op::regex_match, value("o"), false, false},
        {"following_text", op::regex_contains, value("\\*/"), false, true},
        {"has_next_field", op::equal, value(false), false, true},
        {"has_prev_field", op::equal, value(true), false, false},
        {"has_snippet", op::equal, value(false), false, true},
        {"is_javadoc", op::equal, value(true), false, false},
        {"is_recording_macro", op::equal, value(false), false, true},
        {"last_command", op::equal, value("insert"), false, true},
        {"last_modifying_command", op::equal, value("insert"), false, true},
        {"last_command", op::regex_match, value("insert"), false, false},
        {"num_selections", op::equal, value(int64_t(2)), false, true},
        {"num_selections", op::equal, value(2.0), false, false},
        {"num_selections", op::not_equal, value(int64_t(1)), false, true},
        {"popup_visible", op::equal, value(false), false, true},
        {"preceding_text", op::regex_match, value("one two"), false, true},
        {"preceding_text", op::regex_contains, value("two"), true, false},
        {"read_only", op::equal, value(true), false, false},
        {"read_only", op::not_equal, value(false), false, true},
        {"selection_empty", op::equal, value(true), false, true},
        {"selection_empty", op::equal, value(true), true, false},
        {"selection_empty", op::not_equal, value(true), true, false},
        {"selector", op::equal, value("comment.block"), false, true},
        {"selector", op::equal, value("comment.block"), true, false},
        {"selector", op::regex_match, value("comment"), false, false},
        {"text", op::regex_match, value("tw."), false, true},
        {"text", op::regex_match, value("tw."), true, false},
        {"text", op::not_regex_contains, value("q"), true, true},
        {"text", op::equal, value("two"), false, false},
        {"text", op::regex_match, value(int64_t(3)), false, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(f.ask(r.key, r.o, r.operand, r.match_all), r.expected)
            << r.key << " op " << int(r.o) << " match_all " << r.match_all;

    // For this key equal asks whether the buffer is read-only and not_equal whether it isn't. That
    // is why the table's not_equal row with false holds for a writable buffer, where a real
    // comparison would fail.
    f.buffer->read_only = true;
    EXPECT_TRUE(f.ask("read_only", op::equal, value(false))) << "the operand is not read";
    // Without regions the keys differ. An empty selection holds for all of none and fails for at
    // least one of none, but the text key answers false even when all have to match.
    f.view->selection()->regions().regions.clear();
    EXPECT_TRUE(f.ask("selection_empty", op::equal, value(true), true));
    EXPECT_FALSE(f.ask("selection_empty", op::equal, value(true), false));
    EXPECT_FALSE(f.ask("text", op::not_regex_contains, value("q"), true));
}

TEST(text_control_context, setting_keys_read_booleans) {
    context_fixture f;
    // A setting that was never set reads as false, so it equals false and not true.
    EXPECT_FALSE(f.ask("setting.word_wrap_unset", op::equal, value(true)));
    EXPECT_TRUE(f.ask("setting.word_wrap_unset", op::equal, value(false)));
    f.set("my_flag", value(true));
    EXPECT_TRUE(f.ask("setting.my_flag", op::equal, value(true)));
    EXPECT_TRUE(f.ask("setting.my_flag", op::not_equal, value(false)));
    // Only equal and not_equal work on settings; a regex operator is false whatever the value.
    EXPECT_FALSE(f.ask("setting.my_flag", op::regex_match, value(true)));
    EXPECT_FALSE(f.ask("setting.my_flag", op::equal, value("true"))) << "a string never equals";
}

TEST(text_control_context, unknown_keys_go_to_the_handler) {
    context_fixture f;
    // With no handler assigned an unknown key is simply false.
    EXPECT_FALSE(f.ask("my_key", op::equal, value(true)));
    // It says yes to everything and notes the key, so the answer shows that it was used and the
    // list shows for which keys.
    struct answering : skyline_text_control::handler {
        std::vector<std::string>& asked;
        explicit answering(std::vector<std::string>& a) : asked(a) {}
        bool query_context(const context_rule& rule) override {
            asked.push_back(rule.key);
            return true;
        }
    };
    std::vector<std::string> asked;
    f.text->assign_handler(new answering(asked));
    EXPECT_TRUE(f.ask("my_key", op::equal, value(true)));
    EXPECT_TRUE(f.ask("control", op::equal, value("text_control")));
    EXPECT_EQ(asked, (std::vector<std::string>{"my_key"})) << "table keys never reach the handler";
}

TEST(text_control_context, a_bad_pattern_is_logged_and_false) {
    context_fixture f;
    // The listener lives on the stack, so it must be unregistered before the test ends. The checks
    // that can leave the test early come after that.
    struct recorder : log_listener {
        std::vector<std::string> lines;
        void on_log(const source_location&, const char* text) override { lines.emplace_back(text); }
    } log;
    register_log_listener(&log);
    EXPECT_FALSE(f.ask("text", op::regex_contains, value("(unclosed"), false));
    // The negated operator is false too: a pattern that can't be compiled doesn't count as one
    // that wasn't found.
    EXPECT_FALSE(f.ask("text", op::not_regex_contains, value("(unclosed"), true));
    unregister_log_listener(&log);
    const std::vector<std::string>& lines = log.lines;
    // Two questions over two regions give two lines, so a bad pattern is reported once per
    // question and not once per region.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" in regular expression (unclosed"), std::string::npos) << lines[0];
}

} // namespace
