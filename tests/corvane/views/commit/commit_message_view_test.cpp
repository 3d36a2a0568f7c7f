// The commit message field's "navigate_to_context_commit": the hexadecimal id under the pointer of
// a context menu, found on the tokens the highlighter stores, and given to the field's owner.
#include "core/json/json_reader.h"
#include "core/text/inline_buffer.h"
#include "corvane/views/commit/commit_message_view.h"
#include "text/buffer/support/view_fixture.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The grid's cells are 8 by 16: (8c + 2, 16r + 8) from the text's origin is in the left half of
// column c of row r, so it hits the position before that column's character. The field stands at
// (100, 50) in its window.
struct commit_message_fixture : view_fixture {
    SP<commit_message_control> field;
    // The ids the field handed to its callback, in order of the calls.
    std::vector<std::string> navigated;
    // Stays null if the field has no such command, since the cast keeps a null pointer; the first
    // test asserts this before using it.
    navigate_to_context_commit_command* navigate = nullptr;

    explicit commit_message_fixture(const std::u32string& text) : view_fixture(text) {
        set("line_numbers", value(false));
        set("gutter", value(false));
        // The callback captures this, so a fixture has to stay where it was built; the tests keep
        // it as a local variable.
        field = make_sp<commit_message_control>(
            view.get(), text_control_init_data{.parts = &standard_text_control_parts()},
            builder_text_control::flags{}, [this](const std::string& id) { navigated.push_back(id); });
        field->set_bounds({100, 50, 600, 250});
        navigate = static_cast<navigate_to_context_commit_command*>(
            field->find_command("navigate_to_context_commit"));
    }
    // Builds the arguments a context menu passes, with the point in window coordinates. 100 and 50
    // repeat the corner given to set_bounds and must change with it, as text_origin counts from
    // the field. Row 1, column 8 adds 8 * 8 + 2 = 66 across and 16 + 8 = 24 down to the origin.
    value at_cell(int row, int column) {
        const vec2 origin = field->text_origin();
        const std::string text = "{\"event\": {\"x\": " + std::to_string(100 + origin.x + 8 * column + 2) +
                                 ", \"y\": " + std::to_string(50 + origin.y + 16 * row + 8) + "}}";
        return parse_json(substring(text)).document;
    }
    // The result becomes a std::string before buffer is destroyed, so a caption written into the
    // buffer can still be compared by the caller.
    std::string caption(const value& args) {
        inline_buffer buffer;
        return navigate->caption(args, &buffer);
    }
};

TEST(commit_message_view, the_id_under_the_pointer_is_offered_and_handed_to_the_owner) {
    // On the second line deadBEEF01 takes columns 6 to 15, g1234567 takes 22 to 29, the forty
    // digits 34 to 73 and the forty-one digits 75 to 115. Changing this text moves the columns in
    // the table below.
    commit_message_fixture f(U"Reverts 1a2b3c4d and\nfixes deadBEEF01, see g1234567 or " +
                             std::u32string(40, U'f') + U" " + std::u32string(41, U'a'));
    ASSERT_NE(f.navigate, nullptr);
    const struct {
        int row;
        int column;
        const char* commit;
    } rows[] = {
        {0, 8, "1a2b3c4d"},                                  // its first digit
        {0, 15, "1a2b3c4d"},                                 // its last
        {0, 2, ""},                                          // "Reverts": not hexadecimal
        {0, 16, ""},                                         // the blank after it
        {1, 8, "deadBEEF01"},                                // either case
        {1, 22, ""},                                         // "g1234567"
        {1, 34, "ffffffffffffffffffffffffffffffffffffffff"}, // forty digits
        {1, 80, ""},                                         // forty-one digits
        {1, 200, ""},                                        // past the end of the text
    };
    // The same arguments go to is_visible, caption and run, which have to agree: an id shows the
    // command, appears in its caption and reaches the callback, while no id hides it and leaves
    // the plain caption.
    for (const auto& r : rows) {
        const value args = f.at_cell(r.row, r.column);
        const std::string expected = r.commit;
        EXPECT_EQ(f.navigate->is_visible(args), !expected.empty()) << r.row << ":" << r.column;
        EXPECT_EQ(f.caption(args), expected.empty() ? "Navigate to Commit" : "Navigate to " + expected)
            << r.row << ":" << r.column;
        // Cleared so that each row sees just its own call; comparing the whole vector also catches
        // an id handed over twice.
        f.navigated.clear();
        // Called for hidden rows too, so run has to look for the id itself and cannot count on
        // is_visible having been asked.
        f.navigate->run(args);
        EXPECT_EQ(f.navigated,
                  expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected})
            << r.row << ":" << r.column;
    }
}

TEST(commit_message_view, without_a_pointer_the_command_is_hidden_and_does_nothing) {
    commit_message_fixture f(U"1a2b3c4d");
    // The third value has coordinates, but not inside an "event" object as at_cell builds them, so
    // it counts as having no pointer.
    for (const char* args : {"null", "{}", R"({"x": 104, "y": 58})"}) {
        const value v = parse_json(substring(args)).document;
        EXPECT_FALSE(f.navigate->is_visible(v)) << args;
        EXPECT_EQ(f.caption(v), "Navigate to Commit") << args;
        f.navigate->run(v);
    }
    EXPECT_TRUE(f.navigated.empty());
}

TEST(commit_message_view, a_repeated_query_is_answered_again_until_the_text_changes) {
    commit_message_fixture f(U"1a2b3c4d");
    const value args = f.at_cell(0, 2);
    ASSERT_EQ(f.navigate->find_commit(args), "1a2b3c4d");
    // The same chunk text changed underneath without a change of the count: the kept answer stands.
    const int32_t count = f.buffer->change_count;
    // Replaces the id with text that is not hexadecimal, then puts the old count back. find_commit
    // sees the same point and the same count, so an answer of "1a2b3c4d" can only be the kept one.
    f.replace(0, 8, U"zzzzzzzz");
    f.buffer->change_count = count;
    EXPECT_EQ(f.navigate->find_commit(args), "1a2b3c4d") << "the same point on an unchanged count";
    // Raising the count alone, with the same point and text as before, is enough to drop the kept
    // answer.
    ++f.buffer->change_count;
    EXPECT_EQ(f.navigate->find_commit(args), "") << "a changed count looks again";
}

class commit_message_builder_test : public resources_test::resource_fixture {
protected:
    // Runs after the members below are constructed, so they receive loader before this mount is
    // made.
    void SetUp() override { mount({{"Packages/", dir / "p", {}}}); }
    // Has to be declared before environment, which takes its address; members are destroyed in
    // reverse, so environment also goes first.
    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
};

TEST_F(commit_message_builder_test, the_builder_makes_a_message_field_that_navigates_through_its_callback) {
    std::vector<std::string> navigated;
    commit_message_builder builder(&environment, "Fixes 0123abcd");
    builder.on_navigate = [&](const std::string& id) { navigated.push_back(id); };
    builder.read_only = true;
    const SP<control> made = builder.create();
    // create() returns a plain control, so the cast checks the real type, and the assertion after
    // it stops the test before a null field is used.
    auto* field = dynamic_cast<commit_message_control*>(made.get());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Fixes 0123abcd");
    EXPECT_TRUE(builder.can_update(field));
    ASSERT_TRUE(field->on_navigate);
    // Calls the callback directly, without a pointer position or a menu, to show that the field
    // carries the one set on the builder.
    field->on_navigate("0123abcd");
    EXPECT_EQ(navigated, std::vector<std::string>{"0123abcd"});
    EXPECT_NE(field->find_command("navigate_to_context_commit"), nullptr);
    EXPECT_NE(field->find_command("insert"), nullptr) << "the text commands stay";
}

} // namespace
