// The gesture recogniser fed scripts of samples: taps and long presses, the decision threshold,
// drags along an enabled axis against pans, and flings that decay towards 0.8 times their speed.
#include "ui/controls/input/gesture_recognizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Feeds scripted touches to a gesture_recognizer and compares the gestures that come back as short
// lines of text. run_script sends each step to add_sample or release and collects the lines
// through append_gestures and describe_gesture. The recogniser keeps its state between calls, so a
// test can go on polling the one a script has run on. Samples need rising times for a speed to
// exist, and a fling advances only when poll is called with a later time.
std::string describe_gesture(const gesture& g) {
    // Indexed by the enum's number, so the order must follow gesture_kind.
    static const char* const kinds[] = {"tap", "long_press", "drag", "pan"};
    std::ostringstream out;
    out << kinds[static_cast<int>(g.kind)] << " (" << g.start_position.x << "," << g.start_position.y << ")";
    // A pan reports the movement since its last report, the other kinds an absolute position.
    if (g.kind == gesture_kind::pan)
        out << " delta (" << g.delta.x << "," << g.delta.y << ")";
    else
        out << " at (" << g.position.x << "," << g.position.y << ")";
    if (g.flags & gesture_begin)
        out << " begin";
    if (g.flags & gesture_end)
        out << " end";
    if (g.flags & gesture_fling)
        out << " fling";
    return out.str();
}

void append_gestures(std::vector<std::string>& lines, const gesture_output& output) {
    for (const gesture& g : output.gestures)
        lines.push_back(describe_gesture(g));
}

// One step of a script: a sample at a time, or the lift (time below 0).
struct script_step {
    double x, y, time;
};
// run_script takes a time below 0 as the lift and ignores the step's coordinates.
constexpr double lift_step = -1;

// The options are a whole recogniser, copied for its case so that no state passes from one script
// to the next.
struct gesture_script_case {
    const char* name;
    gesture_recognizer options;
    std::vector<script_step> steps;
    std::vector<std::string> expected;
};

std::vector<std::string> run_script(gesture_recognizer& r, const std::vector<script_step>& steps,
                                    bool* poll_again = nullptr) {
    // Lines from all steps run together, while poll_again is overwritten at each step and ends
    // with the last answer. With no steps it is left untouched.
    std::vector<std::string> lines;
    for (const script_step& s : steps) {
        const gesture_output out = s.time < 0 ? r.release() : r.add_sample({s.x, s.y}, s.time);
        append_gestures(lines, out);
        if (poll_again)
            *poll_again = out.poll_again;
    }
    return lines;
}

const gesture_recognizer default_options;
// The arguments switch on, in order, taps, long presses, dragging sideways and dragging up or
// down. A text control drags sideways and leaves vertical movement to panning.
const gesture_recognizer text_like_options(true, true, true, false);
// With taps and long presses off and both axes treated alike, nothing is left to wait for, so the
// threshold drops to 0. One dragging axis alone brings back the 8 pixels, because the direction
// must then be known.
const gesture_recognizer decide_at_once_options(false, false, false, false);
const gesture_recognizer drags_only_options(false, false, true, true);

TEST(gesture_recognizer_test, scripts_give_their_gestures) {
    // The first movement past the threshold is reported whole: from (10,10) to (11,30) a pan
    // begins with delta (1,20), and the next sample at (11,45) adds (0,15). In that script the
    // finger then rests until 2.0, so the speed at the lift is 0 and the pan ends without a fling.
    // A drag repeats its last position when it ends.
    const std::vector<gesture_script_case> cases = {
        {"a short still touch is a tap at its last position",
         default_options,
         {{10, 10, 1.0}, {12, 11, 1.1}, {0, 0, lift_step}},
         {"tap (10,10) at (12,11) begin end"}},
        {"half a second held is a long press",
         default_options,
         {{10, 10, 1.0}, {10, 10, 1.5}, {0, 0, lift_step}},
         {"long_press (10,10) at (10,10) begin end"}},
        {"without long presses a held touch is a tap",
         gesture_recognizer(true, false, false, false),
         {{10, 10, 1.0}, {10, 10, 2.0}, {0, 0, lift_step}},
         {"tap (10,10) at (10,10) begin end"}},
        {"with taps and long presses off a lift_step gives nothing",
         gesture_recognizer(false, false, false, false),
         {{10, 10, 1.0}, {0, 0, lift_step}},
         {}},
        {"8 pixels is still undecided, beyond them a pan begins with the whole movement",
         default_options,
         {{0, 0, 1.0}, {8, 0, 1.1}, {8.5, 0, 1.2}},
         {"pan (0,0) delta (8.5,0) begin"}},
        {"threshold 0: the first pixel decides, here for a pan",
         decide_at_once_options,
         {{0, 0, 1.0}, {0, 0, 1.1}, {0, 1, 1.2}},
         {"pan (0,0) delta (0,1) begin"}},
        {"threshold 0 with both axes dragging: the first pixel begins a drag",
         drags_only_options,
         {{5, 5, 1.0}, {6, 5, 1.01}, {9, 6, 1.02}, {0, 0, lift_step}},
         {"drag (5,5) at (6,5) begin", "drag (5,5) at (9,6)", "drag (5,5) at (9,6) end"}},
        {"one axis dragging keeps the 8 pixel threshold",
         gesture_recognizer(false, false, true, false),
         {{0, 0, 1.0}, {5, 0, 1.1}, {9, 0, 1.2}},
         {"drag (0,0) at (9,0) begin"}},
        {"a sideways swipe on a text control drags",
         text_like_options,
         {{10, 10, 1.0}, {30, 12, 1.05}, {50, 13, 1.1}, {0, 0, lift_step}},
         {"drag (10,10) at (30,12) begin", "drag (10,10) at (50,13)", "drag (10,10) at (50,13) end"}},
        {"a vertical swipe on a text control pans step by step",
         text_like_options,
         {{10, 10, 1.0}, {11, 30, 1.05}, {11, 45, 1.1}, {11, 45, 2.0}, {0, 0, lift_step}},
         {"pan (10,10) delta (1,20) begin", "pan (10,10) delta (0,15)", "pan (10,10) delta (0,0)",
          "pan (10,10) delta (0,0) end"}},
        {"a diagonal with equal sides counts as vertical",
         text_like_options,
         {{0, 0, 1.0}, {10, 10, 1.1}},
         {"pan (0,0) delta (10,10) begin"}},
    };
    for (const gesture_script_case& c : cases) {
        // Run on a copy, as the table is const and a script changes the recogniser.
        gesture_recognizer r = c.options;
        EXPECT_EQ(run_script(r, c.steps), c.expected) << c.name;
        // Scripts that end in a lift must leave the recogniser undecided. For the others both
        // sides are the same state, so nothing is checked.
        EXPECT_EQ(r.state(), c.steps.back().time < 0 ? gesture_recognizer::state_kind::undecided : r.state())
            << c.name;
    }
}

TEST(gesture_recognizer_test, a_lift_without_samples_gives_nothing) {
    gesture_recognizer r;
    // No sample means no start position to report, even though taps are on.
    const gesture_output out = r.release();
    EXPECT_TRUE(out.gestures.empty());
    EXPECT_FALSE(out.poll_again);
}

// A vertical pan of 80 pixels in 0.08 s, lifted: 1000 px/s, measured from the first sample as none
// is more than 0.1 s older than the last.
gesture_recognizer fast_pan(std::vector<std::string>* lines = nullptr, bool* poll_again = nullptr) {
    gesture_recognizer r;
    const std::vector<std::string> seen = run_script(
        r, {{0, 0, 1.0}, {0, 20, 1.02}, {0, 50, 1.05}, {0, 80, 1.08}, {0, 0, lift_step}}, poll_again);
    // Both outputs are optional. The recogniser is returned still flinging, ready to be polled.
    if (lines)
        *lines = seen;
    return r;
}

TEST(gesture_recognizer_test, a_fast_pan_flings_towards_four_fifths_of_its_speed) {
    std::vector<std::string> lines;
    bool poll_again = false;
    gesture_recognizer r = fast_pan(&lines, &poll_again);
    // The lift adds a zero delta without "end", since the same pan goes on as a fling.
    const std::vector<std::string> pan = {"pan (0,0) delta (0,20) begin", "pan (0,0) delta (0,30)",
                                          "pan (0,0) delta (0,30)", "pan (0,0) delta (0,0)"};
    EXPECT_EQ(lines, pan);
    EXPECT_TRUE(poll_again);
    EXPECT_EQ(r.state(), gesture_recognizer::state_kind::flinging);
    EXPECT_NEAR(r.velocity().y, 1000, 1e-6);

    // The first poll a frame later: 800 * (1 - e^(-0.016/0.2)) rounds to 62.
    double moved = 0;
    // Continues from the last sample, because release is given no time of its own.
    double time = 1.08;
    int polls = 0;
    gesture_output out;
    do {
        time += 0.016;
        out = r.poll(time);
        // Stops the test before gestures[0] is read from an empty list.
        ASSERT_EQ(out.gestures.size(), 1u);
        const gesture& g = out.gestures[0];
        EXPECT_EQ(g.kind, gesture_kind::pan);
        EXPECT_EQ(g.start_position.y, 0);
        EXPECT_TRUE(g.flags & gesture_fling);
        // The end flag must come on exactly the poll that asks for no further one.
        EXPECT_EQ(bool(g.flags & gesture_end), !out.poll_again);
        EXPECT_EQ(g.delta.x, 0);
        // Zero is allowed, as a late step may round to no whole pixel, but the fling must not run
        // backwards.
        EXPECT_GE(g.delta.y, 0);
        if (polls == 0) {
            EXPECT_EQ(g.delta.y, 62);
        }
        moved += g.delta.y;
        ++polls;
    } while (out.poll_again && polls < 1000);
    // Separates a fling that finished from a loop that ran into its limit of 1000 polls.
    EXPECT_FALSE(out.poll_again);
    // It stops once within 5 pixels of the total, having reported every pixel up to there.
    EXPECT_LE(800 - moved, 5);
    EXPECT_GE(800 - moved, 0);
    // The distance left is 800 * e^(-t/0.2), which reaches 5 after about 1.02 s, or some 64 polls
    // of 0.016 s. More than 10 leaves room while ruling out a fling that jumps to its end.
    EXPECT_GT(polls, 10);
    // A finished fling stays finished, however late the next poll.
    EXPECT_TRUE(r.poll(time + 1).gestures.empty());
}

TEST(gesture_recognizer_test, a_touch_stops_a_fling_and_starts_afresh) {
    gesture_recognizer r = fast_pan();
    // Makes sure the fling is moving before the touch is put down.
    ASSERT_EQ(r.poll(1.116).gestures.size(), 1u);
    EXPECT_TRUE(r.add_sample({50, 50}, 1.13).gestures.empty());
    EXPECT_EQ(r.state(), gesture_recognizer::state_kind::undecided);
    // This poll would have moved the old fling on; nothing may be left of it.
    const gesture_output after = r.poll(1.15);
    EXPECT_TRUE(after.gestures.empty());
    EXPECT_FALSE(after.poll_again);
    // The stopping touch is a touch of its own: lifted at once, a tap where it landed.
    EXPECT_EQ(run_script(r, {{0, 0, lift_step}}),
              std::vector<std::string>{"tap (50,50) at (50,50) begin end"});
}

TEST(gesture_recognizer_test, slow_or_timeless_pans_end_where_they_are) {
    struct slow_pan_case {
        const char* name;
        std::vector<script_step> steps;
    };
    // In the first script the pan begins at 9 pixels, past the threshold of 8. Its speed is then
    // taken from the sample at 1.5: half a pixel in half a second, or 1 px/s.
    const std::vector<slow_pan_case> cases = {
        {"slower than 10 px/s", {{0, 0, 1.0}, {0, 9, 1.5}, {0, 9.5, 2.0}, {0, 0, lift_step}}},
        // Every sample at one time would make the velocity infinite.
        {"samples spanning no time", {{0, 0, 1.0}, {0, 20, 1.0}, {0, 40, 1.0}, {0, 0, lift_step}}},
    };
    for (const slow_pan_case& c : cases) {
        gesture_recognizer r;
        // Starts true, so only an answer from the recogniser can turn it false.
        bool poll_again = true;
        const std::vector<std::string> lines = run_script(r, c.steps, &poll_again);
        // lines.back() needs at least one line.
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.back(), "pan (0,0) delta (0,0) end") << c.name;
        EXPECT_FALSE(poll_again) << c.name;
        EXPECT_EQ(r.state(), gesture_recognizer::state_kind::undecided) << c.name;
        EXPECT_TRUE(std::isfinite(r.velocity().y)) << c.name;
        // Time 5 is far past the lift, so a fling started by mistake would show here.
        EXPECT_TRUE(r.poll(5).gestures.empty()) << c.name;
    }
}

TEST(gesture_recognizer_test, the_velocity_comes_from_the_last_tenth_of_a_second) {
    gesture_recognizer r;
    // Slow at first, then 50 px in the last 0.05 s: measured from the sample at 1.0 (the newest more
    // than 0.1 s before the lift_step at 1.15), 60 px over 0.15 s.
    run_script(r, {{0, 0, 0.5}, {0, 10, 1.0}, {0, 20, 1.1}, {0, 70, 1.15}, {0, 0, lift_step}});
    // Measuring from the first sample would give 70 px over 0.65 s, about 108, and using only
    // samples from the last 0.1 s would give 50 px over 0.05 s, or 1000. Just 400 fits the chosen
    // sample.
    EXPECT_NEAR(r.velocity().y, 400, 1e-9);
}

TEST(gesture_recognizer_test, rounding_goes_half_away_from_zero) {
    struct gesture_rounding_case {
        double in, out;
    };
    // The halves tell the rounding rules apart: rounding to even turns 2.5 into 2, and floor(x +
    // 0.5) turns -0.5 into 0.
    for (const gesture_rounding_case& c : std::vector<gesture_rounding_case>{
             {0.5, 1}, {-0.5, -1}, {1.4999, 1}, {-1.4999, -1}, {2.5, 3}, {-2.5, -3}, {0, 0}, {7, 7}}) {
        // Each component is checked with the other at 0, so both must follow the rule.
        EXPECT_EQ(round_vec2({c.in, 0}).x, c.out) << c.in;
        EXPECT_EQ(round_vec2({0, c.in}).y, c.out) << c.in;
    }
}

} // namespace
