/*
 * Checks that keys are compared before a builder may reuse a control. One test updates a container
 * and reads the outcome from its child's identity, label and focus; the other asks can_update
 * directly. Reuse needs keys equal in type and value, or none on either side, and a class the
 * builder accepts.
 */
#include "ui/builders/protocol/control_builder.h"

#include <gtest/gtest.h>

#include "ui/builders/containers/basic_container_builder.h"
#include "ui/builders/support/test_builders.h"

#include <string>

namespace {

std::unique_ptr<control_builder> keyed(build_counts& counts, int key, const char* label) {
    return with_key(key, std::make_unique<alpha_builder>(counts, label));
}

TEST(builder_key_test, changed_key_replaces_the_control) {
    build_counts counts;
    basic_container_builder first(keyed(counts, 1, "one"));
    SP<control> container(first.create());
    // Once the key changes, this pointer refers to a destroyed control, so from then on it is only
    // compared and never dereferenced.
    control* original = container->first_child();

    basic_container_builder same_key(keyed(counts, 1, "one again"));
    same_key.update(*container);
    EXPECT_EQ(container->first_child(), original);
    EXPECT_EQ(label_of(original), "one again");

    // The inner builder would take the control; the key decides.
    basic_container_builder other_key(keyed(counts, 2, "two"));
    other_key.update(*container);
    EXPECT_NE(container->first_child(), original);
    EXPECT_EQ(label_of(container->first_child()), "two");
    EXPECT_EQ(container->focused_child(), container->first_child());
    // Only the replacement destroys a control; the update under the same key must not.
    EXPECT_EQ(counts.destroyed, 1);
}

TEST(builder_key_test, refuses_unkeyed_controls_and_other_key_types) {
    build_counts counts;
    // Made directly rather than by a keyed builder, so it carries no key.
    SP<control> plain(new alpha_control(counts, ""));
    alpha_builder by_int(counts);
    by_int.key = control_key::of(1);
    EXPECT_FALSE(by_int.can_update(nullptr));
    EXPECT_FALSE(by_int.can_update(plain.get()));

    alpha_builder by_text(counts);
    by_text.key = control_key::of(std::string("1"));
    SP<control> text_keyed(by_text.create());
    ASSERT_NE(text_keyed->key().as<std::string>(), nullptr);
    EXPECT_EQ(*text_keyed->key().as<std::string>(), "1");
    // Asking for the wrong type gives null instead of converting, so the text "1" never matches
    // the number 1.
    EXPECT_EQ(text_keyed->key().as<int>(), nullptr);
    EXPECT_FALSE(by_int.can_update(text_keyed.get()));
    EXPECT_TRUE(by_text.can_update(text_keyed.get()));

    // An unkeyed builder does not take a keyed control either.
    alpha_builder unkeyed(counts);
    EXPECT_FALSE(unkeyed.can_update(text_keyed.get()));
    EXPECT_TRUE(unkeyed.can_update(plain.get()));

    // Same key, but the builder refuses the class.
    beta_builder other_class(counts);
    other_class.key = control_key::of(std::string("1"));
    EXPECT_FALSE(other_class.can_update(text_keyed.get()));
}

} // namespace
