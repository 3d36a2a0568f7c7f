/*
 * Exercises a container that replaces its content at once on a new key but holds back its repaints
 * for 200 ms, so the old pixels stay on the screen meanwhile. Each render updates the same control
 * with a fresh builder, and the fake window records which invalidations get through. The end of
 * the wait, a layout at a new size or an immediate render lifts the freeze. Keys that differ but
 * count as equivalent keep the control and still freeze it.
 */
#include "ui/builders/lazy/lazy_pixel_container_builder.h"

#include <gtest/gtest.h>

#include "ui/builders/support/manual_timers.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/support/fake_window.h"

namespace {

struct lazy_pixel_test : testing::Test {
    manual_timers t;
    build_counts counts;
    fake_window window;
    SP<control> root{new control};
    lazy_pixel_container_control<int>* pixel = nullptr;
    SP<control> held;
    // The builders' comparison reads this through the fixture, so a test can change it between
    // renders.
    bool equivalent = false;

    void SetUp() override {
        window.set_root_control(root.get());
        root->set_bounds({0, 0, 300, 200});
        auto b = builder(1, "one");
        held = b.create();
        pixel = static_cast<lazy_pixel_container_control<int>*>(held.get());
        root->add_child(pixel);
        pixel->set_bounds({0, 0, 100, 50});
        // Lays the content out at 100 × 50 before any freeze, so later layouts have a size to
        // compare with.
        root->update_layout();
    }
    // Both owners let go before the clock runs, so a wait still queued finds the container gone.
    void TearDown() override {
        window.set_root_control(nullptr);
        held = nullptr;
        root = nullptr;
        t.advance(100000);
    }

    lazy_pixel_container_builder<int> builder(int key, const char* label, bool immediate = false) {
        return lazy_pixel_container_builder<int>(
            immediate, [this](const int&, const int&) { return equivalent; }, 200, &t.timers,
            std::make_unique<alpha_builder>(counts, label), key);
    }
    void render(int key, const char* label, bool immediate = false) {
        auto b = builder(key, label, immediate);
        ASSERT_TRUE(b.can_update(pixel));
        b.update(*pixel);
    }
    // Whether a repaint of the content reaches the window.
    bool repaints() {
        // Earlier records are dropped so that only this one invalidate() can answer the question.
        window.clear_records();
        pixel->first_child()->invalidate();
        return !window.invalidated.empty();
    }
};

TEST_F(lazy_pixel_test, first_content_is_shown_unfrozen) {
    EXPECT_FALSE(pixel->frozen());
    EXPECT_EQ(label_of(pixel->first_child()), "one");
    EXPECT_EQ(pixel->focused_child(), pixel->first_child());
    EXPECT_TRUE(repaints());
}

TEST_F(lazy_pixel_test, new_content_is_frozen_until_the_delay) {
    control* old = pixel->first_child();
    render(2, "two");
    EXPECT_NE(pixel->first_child(), old) << "the content is replaced at once";
    EXPECT_EQ(label_of(pixel->first_child()), "two");
    EXPECT_EQ(pixel->focused_child(), pixel->first_child());
    EXPECT_TRUE(pixel->frozen());
    EXPECT_FALSE(repaints());

    t.advance(199);
    EXPECT_TRUE(pixel->frozen());
    // Cleared one millisecond before the end, so a recorded repaint can only come from the
    // unfreezing.
    window.clear_records();
    t.advance(1);
    EXPECT_FALSE(pixel->frozen());
    EXPECT_FALSE(window.invalidated.empty()) << "unfreezing repaints the whole control";
    EXPECT_TRUE(repaints());
}

TEST_F(lazy_pixel_test, frozen_container_repaints_when_its_size_changes) {
    render(2, "two");
    ASSERT_TRUE(pixel->frozen());
    pixel->set_bounds({0, 0, 120, 50});
    // Cleared after set_bounds, so that only what the layout itself invalidates is counted.
    window.clear_records();
    root->update_layout();
    EXPECT_FALSE(pixel->frozen());
    EXPECT_FALSE(window.invalidated.empty());
    EXPECT_EQ(pixel->first_child()->bounds(), (rect{0, 0, 120, 50}));

    // A layout at the same size keeps a later freeze.
    render(3, "three");
    // The size is still 120 × 50; marking the layout dirty forces a pass that finds nothing
    // changed.
    pixel->mark_layout_dirty();
    root->update_layout();
    EXPECT_TRUE(pixel->frozen());
}

TEST_F(lazy_pixel_test, equivalent_key_keeps_the_content_and_freezes_it) {
    equivalent = true;
    control* shown = pixel->first_child();
    render(2, "two");
    EXPECT_EQ(pixel->first_child(), shown);
    EXPECT_EQ(label_of(shown), "two");
    EXPECT_TRUE(pixel->frozen());
    // The container takes over the new key although the control stayed, so the next render of 2
    // compares as equal.
    EXPECT_EQ(pixel->key, 2);

    // The same key with immediate set unfreezes at once.
    render(2, "two again", true);
    EXPECT_FALSE(pixel->frozen());
    EXPECT_EQ(counts.created, 1);
}

TEST_F(lazy_pixel_test, equal_keys_update_without_freezing) {
    // The comparison function answers false here; equal keys are recognised without it.
    control* shown = pixel->first_child();
    render(1, "one updated");
    EXPECT_EQ(pixel->first_child(), shown);
    EXPECT_EQ(label_of(shown), "one updated");
    EXPECT_FALSE(pixel->frozen());
}

TEST_F(lazy_pixel_test, immediate_new_content_is_not_frozen) {
    render(2, "two", true);
    EXPECT_EQ(label_of(pixel->first_child()), "two");
    EXPECT_FALSE(pixel->frozen());
}

} // namespace

namespace {

TEST_F(lazy_pixel_test, a_dropped_container_goes_at_once_with_its_wait) {
    render(2, "two");
    ASSERT_TRUE(pixel->frozen());
    weak_ref<control> watch(pixel);
    root->remove_child(pixel);
    // The tree and this reference both held the container, so both must go before it can expire.
    held = nullptr;
    pixel = nullptr;
    EXPECT_TRUE(watch.expired());
    // Passes the 200 ms mark with the container gone; the wait must cope with that.
    t.advance(1000);
}

} // namespace
