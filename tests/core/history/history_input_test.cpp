// A history input stepped by messages: edit copies follow their entry, submissions, the dropdown's
// labels, and what is saved and loaded.
#include "core/history/history_input.h"

#include <gtest/gtest.h>

#include <string>

namespace {

history_input_message typed(const char* text) {
    return {history_input_message::text_changed, text, 0};
}
const history_input_message up{history_input_message::older, {}, 0};
const history_input_message down{history_input_message::newer, {}, 0};

TEST(history_input, stepping_keeps_edits_with_their_entry) {
    history_input input(text_history::no_duplicates);
    input.update(up);
    EXPECT_EQ(input.index(), -1) << "an empty history keeps the draft";

    for (const char* entry : {"first", "second"}) {
        input.update(typed(entry));
        input.submit();
    }
    EXPECT_EQ(input.index(), 0);
    input.set_text(""); // back to a fresh draft
    EXPECT_EQ(input.index(), -1);
    input.update(typed("abc"));
    input.update(up);
    EXPECT_EQ(input.text(), "second");
    input.update(typed("second edited"));
    input.update(down);
    EXPECT_EQ(input.index(), -1);
    EXPECT_EQ(input.text(), "abc") << "back to the draft";
    input.update(up);
    EXPECT_EQ(input.text(), "second edited") << "the edit copy";
    input.update(up);
    input.update(up);
    EXPECT_EQ(input.index(), 1) << "clamped to the oldest";
    EXPECT_EQ(input.text(), "first");
    input.update({history_input_message::select, {}, -5});
    EXPECT_EQ(input.index(), -1);

    input.update(typed("x"));
    input.submit();
    input.update(typed("x"));
    input.submit();
    input.update(typed(""));
    input.submit();
    EXPECT_EQ(input.entries().size(), 3u) << "one x, no empty entry";
    EXPECT_EQ(input.entries().get(0), "x");
    input.update(up);
    EXPECT_EQ(input.text(), "second") << "submitting dropped the edit copies";
}

TEST(history_input, dropdown_shows_eight_trimmed_labels) {
    history_input input(0);
    for (int i = 0; i < 10; ++i) {
        input.update(
            typed(i == 9 ? "\n  0123456789012345678901234567890123456789 \n" : std::to_string(i).c_str()));
        input.submit();
    }
    const auto entries = input.dropdown();
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0].first, "0");
    EXPECT_EQ(entries[0].second, "01234567890123456789012345678901...");
    EXPECT_EQ(entries[7].first, "7");
    EXPECT_EQ(entries[7].second, "2");
}

TEST(history_input, save_and_load_limits) {
    history_input input(0);
    input.update(typed("short"));
    input.submit();
    input.update(typed(std::string(65536, 'a').c_str()));
    input.submit();
    value::object state;
    input.save_state(state);
    ASSERT_TRUE(state["history"].is_array());
    ASSERT_EQ(state["history"].elements().size(), 1u) << "an over-long entry is not saved";

    value::array saved;
    for (int i = 0; i < 130; ++i)
        saved.push_back(value("entry " + std::to_string(i)));
    saved.insert(saved.begin() + 1, value(int64_t(5)));
    value::object loaded;
    loaded["history"] = value(std::move(saved));
    history_input other(0);
    other.load_state(loaded);
    ASSERT_EQ(other.entries().size(), 128u) << "the number is skipped";
    EXPECT_EQ(other.entries().get(0), "entry 2") << "an over-long list keeps its last 128";
    EXPECT_EQ(other.entries().get(127), "entry 129");

    value::object not_array;
    not_array["history"] = value("x");
    other.load_state(not_array);
    EXPECT_EQ(other.entries().size(), 0u);
    other.load_state(value::object{});
    EXPECT_EQ(other.entries().size(), 0u);
}

} // namespace
