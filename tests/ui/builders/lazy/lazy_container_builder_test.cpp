/*
 * Exercises a container that goes on showing its old content for 300 ms after the key changes, on
 * a hand-driven clock. Each render makes a fresh builder and updates the same container: a new key
 * puts the content in pending() and restarts the wait, and the end of the wait swaps it in. An
 * immediate render skips the wait. The first child is what is shown, so the tests compare it with
 * pending() before and after moving the clock.
 */
#include "ui/builders/lazy/lazy_container_builder.h"

#include <gtest/gtest.h>

#include "ui/builders/support/manual_timers.h"
#include "ui/builders/support/test_builders.h"

#include <cstdint>

namespace {

struct lazy_container_test : testing::Test {
    manual_timers t;
    build_counts counts;
    SP<control> container;

    void TearDown() override {
        // Released before the clock moves, so a leftover wait runs with its container already
        // gone.
        container = nullptr;
        t.advance(100000); // runs what is still queued while the scheduler exists
    }

    lazy_container_builder<uint64_t> builder(uint64_t key, const char* label, bool immediate = false) {
        return lazy_container_builder<uint64_t>(immediate, 300, &t.timers,
                                                std::make_unique<alpha_builder>(counts, label), key);
    }
    void render(uint64_t key, const char* label, bool immediate = false) {
        auto b = builder(key, label, immediate);
        ASSERT_TRUE(b.can_update(container.get()));
        b.update(*container);
    }
    const std::string& shown() { return label_of(container->first_child()); }
    // Holds only for containers made with the uint64_t builder above; the cast does not check.
    auto* lazy() { return static_cast<lazy_container_control<uint64_t>*>(container.get()); }
};

TEST_F(lazy_container_test, first_content_shows_at_once_and_focused) {
    auto b = builder(1, "one");
    container = b.create();
    EXPECT_EQ(shown(), "one");
    EXPECT_EQ(container->focused_child(), container->first_child());
    EXPECT_EQ(lazy()->pending(), nullptr);
}

TEST_F(lazy_container_test, keys_within_the_delay_show_the_old_content_until_the_last_settles) {
    auto b = builder(1, "one");
    container = b.create();
    control* first = container->first_child();

    // Keys 2, 3 and 4 arrive at 0, 100 and 200 ms. Each restarts the wait, so the swap is due at
    // 200 + 300 = 500 ms and the contents for 2 and 3 are never shown.
    render(2, "two");
    t.advance(100);
    render(3, "three");
    t.advance(100);
    render(4, "four");
    EXPECT_EQ(container->first_child(), first);
    EXPECT_EQ(shown(), "one") << "the old content is not updated meanwhile";
    ASSERT_NE(lazy()->pending(), nullptr);
    EXPECT_EQ(label_of(lazy()->pending()), "four");

    // Focus queries already reach the pending content.
    control_list chain;
    container->append_self_and_focus_chain(chain);
    // The chain holds the container and then the pending content, not the child still shown.
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[1].get(), lazy()->pending());

    // Same key again: the pending content is updated and the timer keeps running.
    render(4, "four again");
    // This reaches 499 ms, one short of the swap.
    t.advance(299);
    EXPECT_EQ(shown(), "one");
    t.advance(1);
    EXPECT_EQ(shown(), "four again");
    EXPECT_EQ(container->focused_child(), container->first_child());
    EXPECT_EQ(lazy()->pending(), nullptr);
    EXPECT_FALSE(lazy()->timer_running());
    EXPECT_EQ(lazy()->key, 4u);
}

TEST_F(lazy_container_test, immediate_shows_a_change_at_once) {
    auto b = builder(1, "one");
    container = b.create();

    render(2, "two", true);
    EXPECT_EQ(shown(), "two");

    // A pending content is brought up to date and swapped in by an immediate render.
    render(3, "three");
    EXPECT_EQ(shown(), "two");
    render(3, "three now", true);
    EXPECT_EQ(shown(), "three now");
    EXPECT_FALSE(lazy()->timer_running());
    // Runs well past the delay, so a wait left over from the first render of key 3 would show
    // itself.
    t.advance(1000);
    EXPECT_EQ(shown(), "three now");
}

TEST_F(lazy_container_test, same_key_updates_the_shown_content_in_place) {
    auto b = builder(1, "one");
    container = b.create();
    control* first = container->first_child();
    render(1, "one updated");
    EXPECT_EQ(container->first_child(), first);
    EXPECT_EQ(shown(), "one updated");
    // An unchanged key makes no second control, not even a pending one.
    EXPECT_EQ(counts.created, 1);
}

// The wait must not keep the container: a window closing before it ends, or a queue dropping it
// unrun at shutdown, would otherwise keep the whole content (and its theme) alive.
TEST_F(lazy_container_test, released_container_goes_at_once_with_its_contents_and_wait) {
    auto b = builder(1, "one");
    container = b.create();
    render(2, "two");
    ASSERT_TRUE(lazy()->timer_running());
    weak_ref<control> watch(container.get());
    container = nullptr;
    EXPECT_TRUE(watch.expired());
    // Two contents exist at this point, the shown and the pending one, and both must go with the
    // container.
    EXPECT_EQ(counts.destroyed, counts.created);
    t.queue.clear();
}

TEST(lazy_container_key_test, other_key_types_are_refused) {
    manual_timers t;
    build_counts counts;
    lazy_container_builder<std::string> by_text(false, 10, &t.timers, std::make_unique<alpha_builder>(counts),
                                                "a");
    SP<control> c(by_text.create());
    lazy_container_builder<uint64_t> by_number(false, 10, &t.timers, std::make_unique<alpha_builder>(counts),
                                               1);
    // Both builders make alpha controls, so only the key type can cause this refusal.
    EXPECT_FALSE(by_number.can_update(c.get()));
    EXPECT_TRUE(by_text.can_update(c.get()));
}

} // namespace
