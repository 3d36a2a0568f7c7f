// Frame-time statistics on a test clock: paints per second over a period, and slow paints.
#include "platform/loop/frame_stats.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

std::int64_t fake_now = 0;
std::int64_t fake_clock() {
    return fake_now;
}

constexpr std::int64_t ms = 1000000;

class frame_stats_test : public testing::Test {
protected:
    void SetUp() override {
        set_frame_clock(fake_clock);
        set_log_fps(true);
    }
    void TearDown() override {
        set_log_fps(false);
        set_frame_clock(nullptr);
    }
    void paint(std::int64_t start, std::int64_t duration) {
        fake_now = start;
        mark_frame_start();
        fake_now = start + duration;
        log_frame_time();
    }
};

TEST_F(frame_stats_test, a_period_counts_its_opening_paint) {
    test_support::log_capture log;
    // The opening paint ends at 0; thirty paints of 10 ms follow, the last ending at 1.0 s.
    paint(-5 * ms, 5 * ms);
    for (int i = 1; i <= 30; ++i)
        paint(i * 1000 * ms / 30 - 10 * ms, 10 * ms);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"fps: 31 average: 10ms"});
    // The next paint opens a new period.
    paint(1100 * ms, 1 * ms);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(frame_stats_test, paints_slower_than_a_60hz_frame_are_reported) {
    test_support::log_capture log;
    paint(0, 16 * ms);
    paint(100 * ms, 17 * ms);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Frame time exceeded 60hz: 17ms"});
    set_log_fps(false);
    paint(200 * ms, 50 * ms);
    EXPECT_EQ(log.lines().size(), 1u) << "nothing while the setting is off";
}

} // namespace
