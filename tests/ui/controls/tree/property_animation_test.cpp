// Property and keyframed animations on a manual clock, the control's animation list (one per name,
// replaced in place), its window's animated set, and the mended ends: a speed or frame time that
// would never end, and a control destroyed while it animates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/probe_control.h"
#include "ui/controls/tree/property_animation.h"

namespace {

const property& spacing_property() {
    return *find_property(probe_control::class_record(), "spacing");
}
const property& caption_property() {
    return *find_property(probe_control::class_record(), "caption");
}

std::unique_ptr<property_animation> spacing_to(control& c, double target, float speed, int interpolation,
                                               double start = 0) {
    return std::make_unique<property_animation>(start, speed, interpolation, c, spacing_property(),
                                                value(target));
}

std::vector<value> numbered_frames(int n) {
    std::vector<value> frames;
    for (int i = 0; i < n; ++i)
        frames.push_back(value("frame " + std::to_string(i)));
    return frames;
}

// Advances the control's animations at each time and records the spacing it then holds.
std::vector<double> run(probe_control& c, const std::vector<double>& times) {
    std::vector<double> seen;
    for (double t : times) {
        c.advance_animations(t);
        seen.push_back(c.spacing);
    }
    return seen;
}

} // namespace

TEST(property_animation, moves_at_its_speed_linearly_or_smoothly) {
    struct row {
        float speed;
        int interpolation;
        double time;
        double spacing;
        bool running;
    };
    const row rows[] = {
        {5, linear_interpolation, 0, 0, true},
        {5, linear_interpolation, 0.5, 2.5, true},
        {5, linear_interpolation, 1.999, 9.995, true},
        {5, linear_interpolation, 2, 10, false},
        {5, linear_interpolation, 7, 10, false},
        {5, linear_interpolation, -3, 0, true},
        // A quarter of the time in, smoothstep has gone 0.15625 of the way.
        {5, smoothstep_interpolation, 0.5, 1.5625, true},
        {5, smoothstep_interpolation, 1, 5, true},
        {5, smoothstep_interpolation, 1.5, 8.4375, true},
        {20, linear_interpolation, 0.25, 5, true},
        // Any other interpolation number is linear.
        {5, 7, 0.5, 2.5, true},
    };
    for (const row& r : rows) {
        SP<probe_control> c(new probe_control);
        property_animation a(0, r.speed, r.interpolation, *c, spacing_property(), value(10.0));
        EXPECT_DOUBLE_EQ(a.duration(), 10.0 / r.speed);
        EXPECT_EQ(a.advance(r.time), r.running) << "speed " << r.speed << " time " << r.time;
        EXPECT_NEAR(c->spacing, r.spacing, 1e-9) << "speed " << r.speed << " time " << r.time;
    }
}

// A speed of 0 or below (or NaN) would give a duration that never ends and a repaint every tick;
// such an animation, like one already at its target, sets the target at its first advance.
TEST(property_animation, a_speed_that_never_arrives_sets_the_target_at_once) {
    const float speeds[] = {0, -2, std::numeric_limits<float>::quiet_NaN()};
    for (float speed : speeds) {
        SP<probe_control> c(new probe_control);
        property_animation a(100, speed, linear_interpolation, *c, spacing_property(), value(10.0));
        EXPECT_EQ(a.duration(), 0) << speed;
        EXPECT_FALSE(a.advance(50)) << speed;
        EXPECT_EQ(c->spacing, 10) << speed;
    }
    SP<probe_control> c(new probe_control);
    c->spacing = 4;
    property_animation same(0, 5, linear_interpolation, *c, spacing_property(), value(4.0));
    EXPECT_EQ(same.duration(), 0);
    EXPECT_FALSE(same.advance(0));
}

// Values that do not interpolate (texts) switch half-way: their distance is 1 when they differ.
TEST(property_animation, other_values_switch_half_way) {
    SP<probe_control> c(new probe_control);
    c->caption = "old";
    property_animation a(0, 2, linear_interpolation, *c, caption_property(), value("new"));
    EXPECT_EQ(a.duration(), 0.5);
    EXPECT_TRUE(a.advance(0.2));
    EXPECT_EQ(c->caption, "old");
    EXPECT_TRUE(a.advance(0.3));
    EXPECT_EQ(c->caption, "new");
    EXPECT_FALSE(a.advance(0.5));
}

TEST(keyframed_property_animation, steps_through_its_frames_and_loops_or_stops) {
    struct row {
        bool loop;
        double time;
        const char* caption;
        bool running;
    };
    // 20 frames of 0.08 s, started at 0 (times before the start wait).
    const row rows[] = {
        {true, -1, "", true},           {true, 0, "frame 0", true},      {true, 0.079, "frame 0", true},
        {true, 0.08, "frame 1", true},  {true, 1.55, "frame 19", true},  {true, 1.6, "frame 0", true},
        {true, 3.3, "frame 1", true},   {false, 1.55, "frame 19", true}, {false, 1.6, "frame 19", false},
        {false, 50, "frame 19", false},
    };
    for (const row& r : rows) {
        SP<probe_control> c(new probe_control);
        keyframed_property_animation a(0, 0.08, r.loop, numbered_frames(20), *c, caption_property());
        EXPECT_EQ(a.advance(r.time), r.running) << r.loop << " " << r.time;
        EXPECT_EQ(c->caption, r.caption) << r.loop << " " << r.time;
    }
}

// A frame time of 0 or below (or NaN) would divide by zero, and one so small that the frame number
// overflows has no frame to show: the last keyframe shows and the animation ends. No keyframes end
// at once and set nothing.
TEST(keyframed_property_animation, a_frame_time_that_never_moves_shows_the_last_frame) {
    const double frame_times[] = {0, -1, std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::denorm_min()};
    for (double frame_time : frame_times) {
        SP<probe_control> c(new probe_control);
        keyframed_property_animation a(0, frame_time, true, numbered_frames(3), *c, caption_property());
        EXPECT_FALSE(a.advance(5)) << frame_time;
        EXPECT_EQ(c->caption, "frame 2") << frame_time;
    }
    SP<probe_control> c(new probe_control);
    keyframed_property_animation none(0, 0.1, true, {}, *c, caption_property());
    EXPECT_FALSE(none.advance(1));
    EXPECT_EQ(c->caption, "");
}

TEST(keyframed_property_animation, equal_animations_are_the_same_one) {
    SP<probe_control> c(new probe_control), other(new probe_control);
    keyframed_property_animation a(0, 0.1, true, numbered_frames(3), *c, caption_property());
    EXPECT_TRUE(
        a.same_as(keyframed_property_animation(5, 0.1, true, numbered_frames(3), *c, caption_property())));
    EXPECT_FALSE(
        a.same_as(keyframed_property_animation(0, 0.2, true, numbered_frames(3), *c, caption_property())));
    EXPECT_FALSE(
        a.same_as(keyframed_property_animation(0, 0.1, false, numbered_frames(3), *c, caption_property())));
    EXPECT_FALSE(
        a.same_as(keyframed_property_animation(0, 0.1, true, numbered_frames(4), *c, caption_property())));
    EXPECT_FALSE(a.same_as(
        keyframed_property_animation(0, 0.1, true, numbered_frames(3), *other, caption_property())));
    EXPECT_FALSE(
        a.same_as(keyframed_property_animation(0, 0.1, true, numbered_frames(3), *c, spacing_property())));
}

// A second animation of one property takes the first one's place in the list, so the order of
// the others is kept and no control runs two animations of a property.
TEST(control_animations, a_new_animation_of_a_property_replaces_the_old_in_place) {
    SP<probe_control> c(new probe_control);
    c->add_animation(spacing_to(*c, 10, 5, linear_interpolation));
    c->add_animation(std::make_unique<keyframed_property_animation>(0, 1, true, numbered_frames(2), *c,
                                                                    caption_property()));
    c->add_animation(spacing_to(*c, 20, 10, linear_interpolation));
    ASSERT_EQ(c->animations().size(), 2u);
    EXPECT_EQ(c->animations()[0]->animated_property_name(), "spacing");
    EXPECT_EQ(c->animations()[1]->animated_property_name(), "caption");
    EXPECT_EQ(c->find_animation("spacing"), c->animations()[0].get());
    EXPECT_EQ(static_cast<property_animation*>(c->find_animation("spacing"))->target_value().floating_value(),
              20);
    EXPECT_EQ(c->find_animation("opacity"), nullptr);

    EXPECT_EQ(run(*c, {1, 2, 3}), (std::vector<double>{10, 20, 20}));
    EXPECT_EQ(c->animations().size(), 1u);
}

TEST(control_animations, the_window_advances_a_control_while_it_animates) {
    fake_window window;
    SP<probe_control> root(new probe_control), child(new probe_control);
    window.set_root_control(root.get());
    root->add_child(child.get());
    root->set_bounds({0, 0, 100, 100});
    child->set_bounds({0, 0, 10, 10});

    child->add_animation(spacing_to(*child, 10, 5, linear_interpolation));
    child->add_animation(spacing_to(*child, 10, 10, linear_interpolation));
    EXPECT_EQ(window.animated, (std::vector<control*>{child.get()}));

    window.clear_records();
    EXPECT_TRUE(child->advance_animations(0.5));
    EXPECT_EQ(child->spacing, 5);
    // Each advance repaints the control.
    EXPECT_EQ(window.invalidated, (std::vector<rect>{{0, 0, 10, 10}}));
    EXPECT_FALSE(child->advance_animations(1));
    EXPECT_TRUE(child->animations().empty());
    EXPECT_FALSE(child->advance_animations(2));

    // Cancelling the last one takes the control out of the animated set; another name changes nothing.
    window.animated.clear();
    child->add_animation(spacing_to(*child, 0, 5, linear_interpolation, 1));
    child->cancel_animation("caption");
    EXPECT_EQ(child->animations().size(), 1u);
    child->cancel_animation("spacing");
    EXPECT_TRUE(child->animations().empty());
    EXPECT_TRUE(window.animated.empty());

    // A subtree carries its animations to another window.
    child->add_animation(spacing_to(*child, 0, 5, linear_interpolation, 1));
    fake_window other;
    root->remove_child(child.get());
    EXPECT_TRUE(window.animated.empty());
    SP<probe_control> other_root(new probe_control);
    other.set_root_control(other_root.get());
    other_root->add_child(child.get());
    EXPECT_EQ(other.animated, (std::vector<control*>{child.get()}));
}

// An animation may cancel animations of its control, itself among them, while it advances: nothing
// is erased twice, the walk goes on with the others, and the one that went is not touched again.
TEST(control_animations, an_animation_may_cancel_animations_while_it_advances) {
    struct cancelling_animation : control_animation {
        control& owner;
        explicit cancelling_animation(control& c) : owner(c) {}
        substring animated_property_name() const override { return "margin"; }
        bool advance(double) override {
            owner.cancel_animation("caption");
            owner.cancel_animation("margin");
            return false;
        }
    };
    for (bool cancelling_first : {false, true}) {
        SP<probe_control> c(new probe_control);
        if (cancelling_first)
            c->add_animation(std::make_unique<cancelling_animation>(*c));
        c->add_animation(spacing_to(*c, 10, 5, linear_interpolation));
        c->add_animation(std::make_unique<keyframed_property_animation>(0, 1, true, numbered_frames(2), *c,
                                                                        caption_property()));
        if (!cancelling_first)
            c->add_animation(std::make_unique<cancelling_animation>(*c));
        EXPECT_TRUE(c->advance_animations(1));
        ASSERT_EQ(c->animations().size(), 1u) << cancelling_first;
        EXPECT_EQ(c->animations()[0]->animated_property_name(), "spacing");
        EXPECT_EQ(c->spacing, 5) << cancelling_first;
    }
}

// The window must not keep a control that is gone: releasing a subtree hands the children their
// last references without detaching them from the window, so each destructor takes its control out
// of the animated set.
TEST(control_animations, a_destroyed_control_leaves_the_animated_set) {
    fake_window window;
    SP<probe_control> parent(new probe_control);
    probe_control* child = new probe_control;
    parent->add_child(child);
    parent->set_window(&window);
    child->add_animation(spacing_to(*child, 10, 5, linear_interpolation));
    parent->add_animation(spacing_to(*parent, 10, 5, linear_interpolation));
    EXPECT_EQ(window.animated, (std::vector<control*>{child, parent.get()}));
    parent = nullptr;
    EXPECT_TRUE(window.animated.empty());
}
