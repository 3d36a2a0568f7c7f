// The keyframe track and the position, size and remove animations that table rows and tabs run.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/concurrency/work_queue.h"
#include "platform/px_platform.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/tree/keyframe_track.h"
#include "ui/controls/tree/position_animation.h"
#include "ui/controls/tree/remove_animation.h"
#include "ui/controls/tree/size_animation.h"

namespace {

// The curve that the expected values of smoothed tracks are computed with. It gives 0 at 0 and 1
// at 1, and at 0.25 it gives 0.0625 * 2.5 = 0.15625.
double smoothstep(double e) {
    return e * e * (3 - 2 * e);
}

// Takes and runs batches until the main queue has nothing due, so an item posted by a running item
// is run as well.
void run_posted() {
    for (;;) {
        std::vector<queue_entry> due;
        int64_t next = 0;
        px_main_queue.take_due(due, next);
        if (due.empty())
            return;
        for (queue_entry& e : due)
            e.item->run();
    }
}

TEST(keyframe_track, keys_stay_in_time_order_and_equal_times_keep_insertion_order) {
    keyframe_track track;
    track.add_key(2, 20);
    track.add_key(1, 10);
    // The second key at time 2 must land after the first one and before nothing else, which makes
    // its value, 21, the track's end value.
    track.add_key(2, 21);
    track.add_key(0, 0);
    std::vector<std::pair<double, double>> keys;
    for (const keyframe& k : track.keys())
        keys.emplace_back(k.time, k.value);
    EXPECT_EQ(keys, (std::vector<std::pair<double, double>>{{0, 0}, {1, 10}, {2, 20}, {2, 21}}));
    EXPECT_EQ(track.end_value(), 21);
}

// Time 2.25 lies a quarter into the segment from 2 to 3: linearly that is 100 + 100 * 0.25 = 125,
// smoothed it is 115.625.
TEST(keyframe_track, samples_before_inside_and_after_the_keys) {
    keyframe_track track;
    track.add_key(1, 100);
    track.add_key(2, 100);
    track.add_key(3, 200);
    struct {
        double time;
        int smooth;
        bool has_value;
        double value;
        bool running;
    } cases[] = {
        {0.5, 1, false, 0, true},  // before the first key: nothing applied
        {1.5, 1, true, 100, true}, // equal neighbours hold
        {2.25, 1, true, 100 + 100 * smoothstep(0.25), true},
        {2.25, 0, true, 125, true}, // linear
        {3, 1, true, 200, false},   // the last key ends it
        {9, 1, true, 200, false},
    };
    for (const auto& c : cases) {
        const keyframe_track::sample s = track.at(c.time, c.smooth);
        EXPECT_EQ(s.has_value, c.has_value) << c.time;
        EXPECT_EQ(s.running, c.running) << c.time;
        // A sample without a value promises nothing about its value field, so only the flags are
        // compared then.
        if (c.has_value)
            EXPECT_NEAR(s.value, c.value, 1e-12) << c.time;
    }
    // A track without keys is finished at once, unlike one whose first key is still to come, which
    // reports that it runs.
    EXPECT_FALSE(keyframe_track().at(0, 1).running);
}

// Two keys at time 1 make a segment of length 0, where the elapsed fraction would be 0 / 0. The
// later key's value must come out.
TEST(keyframe_track, a_segment_without_length_jumps_to_its_end) {
    keyframe_track track;
    track.add_key(1, 0);
    track.add_key(1, 50);
    track.add_key(2, 60);
    const keyframe_track::sample s = track.at(1, 1);
    EXPECT_EQ(s.value, 50);
}

// Axis 1 is y and axis 0 is x. Keys hold the position itself, not an offset, and the opposite edge
// follows: top 60 with height 20 gives bottom 80.
TEST(row_animations, position_moves_one_axis_keeping_the_size) {
    SP<control> c(new control);
    c->set_bounds({5, 10, 25, 30});
    auto vertical = std::make_unique<position_animation>(*c, 1);
    vertical->add_key(0, 10);
    vertical->add_key(1, 110);
    EXPECT_EQ(vertical->animated_property_name(), substring("position.y"));
    EXPECT_TRUE(vertical->advance(0.5));
    EXPECT_EQ(c->bounds(), (rect{5, 60, 25, 80}));
    EXPECT_FALSE(vertical->advance(1));
    EXPECT_EQ(c->bounds(), (rect{5, 110, 25, 130}));

    // The last argument 0 asks for linear movement: a quarter of the way from 5 to 45 is 15, where
    // smoothstep would give 11.25.
    position_animation horizontal(*c, 0, 0);
    horizontal.add_key(0, 5);
    horizontal.add_key(1, 45);
    EXPECT_EQ(horizontal.animated_property_name(), substring("position.x"));
    horizontal.advance(0.25);
    EXPECT_EQ(c->bounds(), (rect{15, 110, 35, 130}));
}

// Keys hold the extent, and the near edge stays put: half-way from 20 to 60 is height 40, so
// bottom is 10 + 40 = 50. A width of 0 puts right on left.
TEST(row_animations, size_changes_the_far_edge) {
    SP<control> c(new control);
    c->set_bounds({5, 10, 25, 30});
    size_animation height(*c, 1);
    height.add_key(0, 20);
    height.add_key(1, 60);
    EXPECT_EQ(height.animated_property_name(), substring("size.height"));
    height.advance(0.5);
    EXPECT_EQ(c->bounds(), (rect{5, 10, 25, 50}));
    size_animation width(*c, 0);
    width.add_key(0, 20);
    width.add_key(1, 0);
    EXPECT_EQ(width.animated_property_name(), substring("size.width"));
    EXPECT_FALSE(width.advance(1));
    EXPECT_EQ(c->bounds(), (rect{5, 10, 5, 50}));
}

TEST(row_animations, removal_is_posted_at_its_end_time) {
    SP<control> parent(new control);
    // The test keeps no reference of its own to the child, so after the removal it asks the parent
    // and no longer touches this pointer.
    control* child = new control;
    parent->add_child(child);
    child->add_animation(std::make_unique<remove_animation>(*child, 2));
    EXPECT_TRUE(child->advance_animations(1.5));
    // Draining the queue here proves that nothing was posted before the end time of 2.
    run_posted();
    EXPECT_EQ(child->parent(), parent.get());
    // The removal waits for the queue: the animation list is being walked when it ends.
    EXPECT_FALSE(child->advance_animations(2));
    EXPECT_EQ(child->parent(), parent.get());
    run_posted();
    EXPECT_EQ(parent->first_child(), nullptr);
}

TEST(row_animations, removal_of_a_control_already_taken_out_does_nothing) {
    SP<control> parent(new control);
    // This reference keeps the child alive after it leaves the parent, so its parent can still be
    // read at the end.
    SP<control> child(new control);
    parent->add_child(child.get());
    child->add_animation(std::make_unique<remove_animation>(*child, 1));
    EXPECT_FALSE(child->advance_animations(1));
    // The removal is already posted when the child is taken out, so the queued item meets a
    // control without a parent.
    parent->remove_child(child.get());
    run_posted();
    EXPECT_EQ(child->parent(), nullptr);
}

} // namespace
