// An internal drag across two headless windows at set screen positions: targets found under the
// pointer and kept within their margin, the floating image hidden over a target, the drop, the drop
// outside every window, and the cancels (Escape, the drag going away).
#include "ui/window/impl/internal_drag_drop_operation.h"

#include <sstream>
#include <string>
#include <vector>

#include "platform/px_headless.h"
#include "platform/px_window.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/internal_drag_drop.h"
#include "ui/window/impl/window_drag_enabler.h"
#include "ui/window/impl/window_impl.h"
#include "ui/window/impl/window_list.h"
#include "ui/window/support/window_test_support.h"

namespace {

std::string point_text(vec2 p) {
    std::ostringstream out;
    out << p.x << "," << p.y;
    return out.str();
}

class recording_target;

// A control that takes the drag as a target over its bounds.
class drop_zone : public control {
public:
    explicit drop_zone(std::vector<std::string>& log) : log_(log) {}
    SP<ref_counted> drop_target(vec2 point, const drag_data& drag, vec2 offset) override;
    std::vector<std::string>& log_;
    int targets_made = 0;
};

class recording_target final : public internal_drag_drop_target {
public:
    recording_target(drop_zone& c, std::vector<std::string>& log, vec2 at)
        : control_(&c), log_(log), last_("moved " + point_text(at)) {}
    // The window repeats a move after its layout, and a release brings the last move again: a move
    // to where the pointer already was is not noted.
    void drag_moved(vec2 point) override {
        const std::string line = "moved " + point_text(point);
        if (line != last_)
            log_.push_back(line);
        last_ = line;
    }
    void dropped(vec2 point, ref_counted*) override { log_.push_back("dropped " + point_text(point)); }
    void drag_left(internal_drag_drop_source* source) override {
        log_.push_back(source ? "left" : "left without source");
    }
    void advance(double seconds) override { log_.push_back("advance " + std::to_string(seconds)); }
    control* target_control() override { return control_.get(); }

private:
    SP<control> control_;
    std::vector<std::string>& log_;
    std::string last_;
};

SP<ref_counted> drop_zone::drop_target(vec2 point, const drag_data& drag, vec2 offset) {
    if (!drag.payload)
        return nullptr;
    ++targets_made;
    log_.push_back("target at " + point_text(point) + " grab " + point_text(offset));
    return SP<ref_counted>(new recording_target(*this, log_, point));
}

// The control the drag comes from.
class source_control final : public control, public internal_drag_drop_source {
public:
    explicit source_control(std::vector<std::string>& log) : log_(log) {}
    void drag_accepted() override { log_.push_back("accepted"); }
    void drag_cancelled() override { log_.push_back("cancelled"); }
    void drop_outside(vec2 point, ref_counted* payload) override {
        log_.push_back(std::string("outside ") + point_text(point) + (payload ? " with payload" : ""));
    }
    ref_counted& drag_source_object() override { return *this; }

private:
    std::vector<std::string>& log_;
};

class no_window_factory final : public window_factory {
public:
    window* create_window(window*, double, double, const char*, uint32_t, control*) override {
        return nullptr;
    }
};

// A at (100, 100) and B at (400, 100), both 200 × 100; B's target covers (50, 20)–(150, 100), down to
// B's bottom edge.
class internal_drag_test : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        set_animation_clock(&clock);
        source = new source_control(log);
        source->set_bounds({0, 0, 200, 100});
        a = open(source.get());
        const SP<control> b_root(new control);
        b = open(b_root.get());
        ASSERT_TRUE(a && b);
        target = new drop_zone(log);
        target->set_bounds({50, 20, 150, 100});
        b_root->add_child(target.get());
        px_headless_configure_window(a->native_window(), 100, 100, 200, 100);
        px_headless_configure_window(b->native_window(), 400, 100, 200, 100);
        pump();
        image = new control;
        image->set_bounds({0, 0, 40, 20});
    }
    void TearDown() override {
        source = nullptr;
        target = nullptr;
        image = nullptr;
        window_test::TearDown();
        set_animation_clock(nullptr);
    }

    // Starts the drag with the pointer at (20, 30) in A, grabbed at (5, 6) in the image.
    internal_drag_drop_operation* start(window_factory* f) {
        a->start_internal_drag(*image, f, *source, SP<ref_counted>(new ref_counted_payload), {20, 30},
                               {5, 6});
        pump();
        return dynamic_cast<internal_drag_drop_operation*>(a->active_drag());
    }
    // Pointer positions are in A, wherever the pointer is: the drag receives every event there. The
    // injected pixel's centre is the position.
    void move(vec2 p) {
        px_headless_motion(a->native_window(), {p.x - 0.5, p.y - 0.5});
        pump();
    }
    void release(vec2 p) {
        move(p);
        px_headless_button(a->native_window(), px_button_left, false, {p.x - 0.5, p.y - 0.5});
        pump();
    }
    bool image_shown(internal_drag_drop_operation* op) {
        return op->image_window() && px_headless_mapped(op->image_window()->native_window());
    }

    struct ref_counted_payload : ref_counted {};

    std::vector<std::string> log;
    SP<source_control> source;
    SP<drop_zone> target;
    SP<control> image;
    window_impl* a = nullptr;
    window_impl* b = nullptr;
};

TEST_F(internal_drag_test, the_image_follows_the_pointer_and_hides_over_a_target_that_takes_the_drop) {
    internal_drag_drop_operation* op = start(factory.get());
    ASSERT_NE(op, nullptr);
    ASSERT_NE(op->image_window(), nullptr);
    EXPECT_TRUE(image_shown(op));
    int x = 0, y = 0, w = 0, h = 0;
    px_headless_client_rect(op->image_window()->native_window(), &x, &y, &w, &h);
    // Pointer (120, 130) on the screen less the grab offset; the texture's size.
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({115, 124, 40, 20}));
    EXPECT_TRUE(log.empty());

    move({360, 50}); // (460, 150) on the screen: (60, 50) in B, inside the target
    EXPECT_EQ(log, std::vector<std::string>({"target at 60,50 grab 5,6"}));
    EXPECT_FALSE(image_shown(op));
    px_headless_client_rect(op->image_window()->native_window(), &x, &y, &w, &h);
    EXPECT_EQ(std::vector<int>({x, y}), std::vector<int>({455, 144}));

    move({370, 60});
    release({370, 60});
    EXPECT_EQ(log, std::vector<std::string>(
                       {"target at 60,50 grab 5,6", "moved 70,60", "accepted", "dropped 70,60"}));
    EXPECT_FALSE(a->is_dragging());
}

TEST_F(internal_drag_test, the_target_keeps_the_drag_within_its_margin_then_loses_it) {
    internal_drag_drop_operation* op = start(factory.get());
    ASSERT_NE(op, nullptr);
    move({360, 50});
    log.clear();
    // Table of pointer positions in A and what the target hears; B's target spans x 50..150 in B,
    // which is 350..450 in A, and y 20..100. Below B the window's own margin lets the target be
    // found.
    struct step {
        vec2 pointer;
        const char* heard;
    };
    const step steps[] = {
        {{330, 50}, "moved 30,50"},    // 20 left of the target: the margin's edge
        {{360, 1}, "moved 60,1"},      // 19 above
        {{469, 119}, "moved 169,119"}, // 19 right, 19 below (and below B)
        {{329, 50}, "left"},           // 21 left: outside the margin
    };
    for (const step& s : steps) {
        move(s.pointer);
        ASSERT_EQ(log.size(), 1u) << point_text(s.pointer);
        EXPECT_EQ(log[0], s.heard) << point_text(s.pointer);
        log.clear();
    }
    EXPECT_EQ(op->target(), nullptr);
    EXPECT_TRUE(image_shown(op));
    // Beyond B's margin the target is left even when the pointer is over no window.
    move({360, 50});
    move({360, 109});
    EXPECT_EQ(log.back(), "moved 60,109");
    move({360, 121});
    EXPECT_EQ(log.back(), "left");
    EXPECT_TRUE(image_shown(op));
}

TEST_F(internal_drag_test, a_release_over_no_window_drops_outside_at_the_pointer_less_the_grab_offset) {
    internal_drag_drop_operation* op = start(factory.get());
    ASSERT_NE(op, nullptr);
    move({360, 50});
    release({900, 700}); // (1000, 800) on the screen: no window there
    EXPECT_EQ(log,
              std::vector<std::string>({"target at 60,50 grab 5,6", "left", "outside 995,794 with payload"}));
    EXPECT_EQ(list_windows().size(), 2u) << "the image window goes with the drag";
    EXPECT_FALSE(a->is_dragging());
}

TEST_F(internal_drag_test, a_release_over_a_window_without_a_target_drops_outside) {
    ASSERT_NE(start(factory.get()), nullptr);
    release({310, 5}); // (410, 105): in B, away from its target
    EXPECT_EQ(log, std::vector<std::string>({"outside 405,99 with payload"}));
}

TEST_F(internal_drag_test, escape_and_the_drag_going_away_cancel) {
    internal_drag_drop_operation* op = start(factory.get());
    ASSERT_NE(op, nullptr);
    move({360, 50});
    px_headless_key(a->native_window(), px_key_escape, true, 0);
    pump();
    EXPECT_EQ(log, std::vector<std::string>({"target at 60,50 grab 5,6", "left", "cancelled"}));
    EXPECT_FALSE(a->is_dragging());
    // The Escape that ended the drag does not end it twice, nor does a later release.
    release({360, 50});
    EXPECT_EQ(log.size(), 3u);

    log.clear();
    op = start(factory.get());
    ASSERT_NE(op, nullptr);
    move({360, 50});
    window* image_window = op->image_window();
    ASSERT_NE(image_window, nullptr);
    // Another drag takes the window's place: the operation goes and restores the item.
    a->end_drag();
    pump();
    EXPECT_EQ(log, std::vector<std::string>({"target at 60,50 grab 5,6", "left", "cancelled"}));
    EXPECT_EQ(list_windows().size(), 2u) << "the image window is closed";
}

TEST_F(internal_drag_test, closing_the_origin_window_cancels_the_drag) {
    ASSERT_NE(start(factory.get()), nullptr);
    a->close();
    pump();
    EXPECT_EQ(log, std::vector<std::string>({"cancelled"}));
}

TEST_F(internal_drag_test, without_an_image_window_the_drag_still_finds_targets_and_drops) {
    no_window_factory none;
    internal_drag_drop_operation* op = start(&none);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->image_window(), nullptr);
    move({360, 50});
    // The window's animation ticks reach the target while it holds the drag, with the time since
    // the last tick.
    op->tick(animation_time() + 0.25);
    op->tick(animation_time() + 0.5);
    release({360, 50});
    EXPECT_EQ(log, std::vector<std::string>({"target at 60,50 grab 5,6", "advance 0.250000",
                                             "advance 0.250000", "accepted", "dropped 60,50"}));
}

} // namespace
