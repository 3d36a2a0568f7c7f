// Clock readings and UTC conversion.
#include "core/concurrency/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Equal readings are accepted, because the loop runs much faster than a millisecond tick. Only a
// step back fails.
TEST(clock, tick_and_performance_counters_never_go_back) {
    uint64_t previous_tick = tick_count_ms();
    int64_t previous_counter = performance_counter();
    for (int i = 0; i < 1000; ++i) {
        const uint64_t tick = tick_count_ms();
        const int64_t counter = performance_counter();
        ASSERT_GE(tick, previous_tick);
        ASSERT_GE(counter, previous_counter);
        previous_tick = tick;
        previous_counter = counter;
    }
    EXPECT_GT(tick_count_ms(), 0u);
    // The two sides are read at different moments, so they may differ slightly. The check is about
    // the unit, seconds against milliseconds.
    EXPECT_NEAR(tick_count_seconds(), tick_count_ms() / 1000.0, 1.0);
}

// The precise reading is taken between two calls of time(), which gives it a lower and an upper
// bound. The division drops the fraction, so whole seconds are compared.
TEST(clock, wall_clock_agrees_with_time) {
    const int64_t before = int64_t(std::time(nullptr));
    const int64_t ns = wall_clock_ns();
    const int64_t after = int64_t(std::time(nullptr));
    EXPECT_GE(ns / 1000000000, before);
    // time() reads the kernel's coarse clock, which may still show the last second for a tick after
    // the precise clock has passed into the next one.
    EXPECT_LE(ns / 1000000000, after + 1);
}

TEST(clock, process_uptime_is_small_and_growing) {
    const double first = process_uptime_seconds();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 600.0) << "the test process started moments ago";
    EXPECT_GE(process_uptime_seconds(), first);
}

// The fields follow std::tm: years count from 1900, months and days of the year from 0. 951782400
// is 29 February 2000, so year 100, month 1 and day of the year 31 + 28 = 59. 32536799999 falls in
// the year 3001 and is the last second accepted, and negative times are refused.
TEST(clock, utc_time_converts_and_rejects_out_of_range) {
    struct c {
        int64_t time;
        bool ok;
        int year, month, day, hour, minute, second, weekday, yearday;
    } cases[] = {
        {0, true, 70, 0, 1, 0, 0, 0, 4, 0},
        {951782400, true, 100, 1, 29, 0, 0, 0, 2, 59},
        {32536799999, true, 1101, 0, 19, 7, 59, 59, 1, 18},
        {32536800000, false, 0, 0, 0, 0, 0, 0, 0, 0},
        {-1, false, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const c& k : cases) {
        std::tm out{};
        // An impossible year, so that a failed conversion that wrote to the structure anyway would
        // be noticed.
        out.tm_year = -12345;
        std::tm* converted = utc_time(&k.time, &out);
        EXPECT_EQ(converted != nullptr, k.ok) << k.time;
        if (!k.ok) {
            EXPECT_EQ(out.tm_year, -12345) << "untouched on failure";
            continue;
        }
        // On success the caller's own structure is returned, not a shared static one.
        EXPECT_EQ(converted, &out);
        EXPECT_EQ(out.tm_year, k.year) << k.time;
        EXPECT_EQ(out.tm_mon, k.month) << k.time;
        EXPECT_EQ(out.tm_mday, k.day) << k.time;
        EXPECT_EQ(out.tm_hour, k.hour) << k.time;
        EXPECT_EQ(out.tm_min, k.minute) << k.time;
        EXPECT_EQ(out.tm_sec, k.second) << k.time;
        EXPECT_EQ(out.tm_wday, k.weekday) << k.time;
        EXPECT_EQ(out.tm_yday, k.yearday) << k.time;
        EXPECT_EQ(out.tm_isdst, 0);
    }
}

// set may also move the time back, here from 525 to 10, which the real counters never do.
TEST(clock, manual_clock_moves_only_when_told) {
    manual_tick_clock clock(500);
    EXPECT_EQ(clock.now_ms(), 500);
    clock.advance(25);
    EXPECT_EQ(clock.now_ms(), 525);
    clock.set(10);
    EXPECT_EQ(clock.now_ms(), 10);
    const int64_t system = system_tick_clock().now_ms();
    // The system clock must use the same zero point as tick_count_ms. One second of slack covers
    // the time between the two readings.
    EXPECT_NEAR(double(system), double(tick_count_ms()), 1000.0);
}

} // namespace
