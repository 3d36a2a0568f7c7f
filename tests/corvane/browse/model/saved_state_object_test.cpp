// Reading members of a saved page state only when they have the expected kind.
#include "corvane/browse/model/saved_state_object.h"

#include <gtest/gtest.h>

namespace {

// Each reader returns true and fills its output when the member exists with the right kind;
// otherwise it returns false and leaves the output alone. The outputs therefore start with
// recognisable values that a failed read must preserve. The steps share one object, and "flag" is
// a bool until the end, where it becomes text.
TEST(saved_state_object_test, readers_take_only_members_of_their_kind) {
    value::object state;
    object_set_bool(state, "flag", true);
    object_set_string(state, "name", "main");
    state["inner"] = value(value::object{{"x", value(1)}});
    state["number"] = value(3);

    bool flag = false;
    EXPECT_TRUE(object_find_bool(state, "flag", flag));
    EXPECT_TRUE(flag);
    bool untouched = true;
    EXPECT_FALSE(object_find_bool(state, "number", untouched));
    EXPECT_FALSE(object_find_bool(state, "missing", untouched));
    EXPECT_TRUE(untouched);

    std::string text = "kept";
    EXPECT_FALSE(object_find_string(state, "flag", text));
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(object_find_string(state, "name", text));
    EXPECT_EQ(text, "main");

    const value::object* inner = nullptr;
    EXPECT_FALSE(object_find_object(state, "name", inner));
    // Asserted, not just expected, because the next line dereferences the pointer, which is still
    // null if the read fails.
    ASSERT_TRUE(object_find_object(state, "inner", inner));
    EXPECT_EQ(inner->at("x").integer_value(), 1);

    // This reader accepts a member of whatever kind, so a missing name is what makes it fail.
    value any;
    EXPECT_FALSE(object_find_value(state, "missing", any));
    EXPECT_TRUE(any.is_null());
    EXPECT_TRUE(object_find_value(state, "number", any));
    EXPECT_EQ(any.integer_value(), 3);

    // Setting replaces a member of any kind.
    object_set_string(state, "flag", "now text");
    EXPECT_TRUE(object_find_string(state, "flag", text));
    EXPECT_EQ(text, "now text");
}

} // namespace
