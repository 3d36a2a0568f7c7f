/*
 * Checks that a keyed builder takes over an existing control only if the key's type and value
 * match and its inner builder accepts the control too. The first test goes through a container
 * builder, whose update keeps the child or replaces it according to that answer. The second asks
 * can_update directly, with one condition failing at a time.
 */
#include "ui/builders/keyed/keyed_builder.h"

#include <gtest/gtest.h>

#include "ui/builders/containers/basic_container_builder.h"
#include "ui/builders/support/test_builders.h"

#include <string>

namespace {

std::unique_ptr<control_builder> keyed(build_counts& counts, int key, const char* label) {
    return std::make_unique<keyed_builder<int>>(key, std::make_unique<alpha_builder>(counts, label));
}

TEST(keyed_builder_test, changed_key_replaces_the_control) {
    build_counts counts;
    basic_container_builder first(keyed(counts, 1, "one"));
    SP<control> container(first.create());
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
    // Only the control under key 1 went; the update with the same key before it destroyed nothing.
    EXPECT_EQ(counts.destroyed, 1);
}

TEST(keyed_builder_test, refuses_unkeyed_controls_and_other_key_types) {
    build_counts counts;
    SP<control> plain(new alpha_control(counts, ""));
    keyed_builder<int> by_int(1, std::make_unique<alpha_builder>(counts));
    // Null is a valid question and is answered with a refusal.
    EXPECT_FALSE(by_int.can_update(nullptr));
    EXPECT_FALSE(by_int.can_update(plain.get()));

    keyed_builder<std::string> by_text("1", std::make_unique<alpha_builder>(counts));
    SP<control> text_keyed(by_text.create());
    // Both inner builders make alpha controls, so the refusal comes from the key type alone, int
    // against string.
    EXPECT_FALSE(by_int.can_update(text_keyed.get()));
    EXPECT_TRUE(by_text.can_update(text_keyed.get()));

    // Same key, but the inner builder refuses the class.
    keyed_builder<std::string> other_class("1", std::make_unique<beta_builder>(counts));
    EXPECT_FALSE(other_class.can_update(text_keyed.get()));
}

} // namespace
