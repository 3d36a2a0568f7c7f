// Dates of the before: and after: search keys, with and without zones, in three zones.
#include "corvane/operations/dates/query_date.h"

#include "corvane/operations/support/test_time_zones.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

namespace {

using ostrel::packed_time;
using ostrel::packed_time_microseconds;
using ostrel::packed_time_offset_minutes;
using test_support::test_zone;
using test_support::test_zones;
using test_support::time_zone_scope;
using test_support::utc_seconds;

TEST(parse_query_date, dates_without_a_zone_take_the_offset_in_force_at_that_date) {
    const struct {
        const char* text;
        const char* local; // the local wall-clock time it means
        bool summer;
    } cases[] = {
        {"2021", "2021-01-01T00:00:00", false},
        {"2021-07-01", "2021-07-01T00:00:00", true},
        {"2021-03-", "2021-03-01T00:00:00", false},
        {"2021-03-04T", "2021-03-04T00:00:00", false},
        {"2021-07-04T10:30", "2021-07-04T10:30:00", true},
        {"2021-07-04T10:30:", "2021-07-04T10:30:00", true},
        {"2021-12-24T18:00:05", "2021-12-24T18:00:05", false},
        {" 2021 - 7 -\t4 T 9", "2021-07-04T09:00:00", true},
        // Hours either side of New York's changes: the offset is the one in force at the local
        // time, not at the instant the same fields would name in UTC.
        {"2021-03-14T01:59", "2021-03-14T01:59:00", false},
        {"2021-03-14T03:30", "2021-03-14T03:30:00", true},
        {"2021-11-07T00:30", "2021-11-07T00:30:00", true},
        {"2021-11-07T02:30", "2021-11-07T02:30:00", false},
        // Fields beyond their range carry over.
        {"2021-13-01", "2022-01-01T00:00:00", false},
        {"2021-03-00", "2021-02-28T00:00:00", false},
        {"2021-06-30T24:00", "2021-07-01T00:00:00", true},
        {"2021-+6-1", "2021-06-01T00:00:00", true},
    };
    for (const test_zone& z : test_zones) {
        time_zone_scope scope(z.name);
        for (const auto& c : cases) {
            packed_time t = 0;
            ASSERT_TRUE(parse_query_date(c.text, t)) << z.name << " " << c.text;
            const int32_t offset = c.summer ? z.summer_offset : z.winter_offset;
            EXPECT_EQ(packed_time_microseconds(t), (utc_seconds(c.local) - offset * 60) * 1000000)
                << z.name << " " << c.text;
            EXPECT_EQ(packed_time_offset_minutes(t), offset) << z.name << " " << c.text;
        }
    }
}

TEST(parse_query_date, dates_with_a_zone_are_the_same_instant_everywhere) {
    const struct {
        const char* text;
        const char* utc;
        int64_t fraction;
        int32_t offset;
    } cases[] = {
        {"2021-03-04T10:30:00Z", "2021-03-04T10:30:00", 0, 0},
        {"2021-03-04T10:30:00+02:00", "2021-03-04T08:30:00", 0, 120},
        {"2021-03-04T10:30:00-05:30", "2021-03-04T16:00:00", 0, -330},
        {"2021-03-04T10:30:00+05", "2021-03-04T05:30:00", 0, 300},
        {"2021-03-04T10:30:00+", "2021-03-04T10:30:00", 0, 0},
        {"2021-03-04T10:30:15.25Z", "2021-03-04T10:30:15", 250000, 0},
        {"2021-03-04T10:30:7.5-01:00", "2021-03-04T11:30:07", 500000, -60},
        {"1970-01-01T00:00:00Z", "1970-01-01T00:00:00", 0, 0},
        {"1960-06-01T00:00:00Z", "1960-06-01T00:00:00", 0, 0},
        {"2041-01-01T00:00:00Z", "2041-01-01T00:00:00", 0, 0},
        // The widest offsets a packed time holds.
        {"2021-03-04T10:30:00+34:07", "2021-03-03T00:23:00", 0, 2047},
        {"2021-03-04T10:30:00-34:08", "2021-03-05T20:38:00", 0, -2048},
    };
    for (const test_zone& z : test_zones) {
        time_zone_scope scope(z.name);
        for (const auto& c : cases) {
            packed_time t = 0;
            ASSERT_TRUE(parse_query_date(c.text, t)) << z.name << " " << c.text;
            EXPECT_EQ(packed_time_microseconds(t), utc_seconds(c.utc) * 1000000 + c.fraction) << c.text;
            EXPECT_EQ(packed_time_offset_minutes(t), c.offset) << c.text;
        }
    }
}

TEST(parse_query_date, refuses_other_texts) {
    time_zone_scope scope("America/New_York");
    for (const char* text : {
             "",
             " ",
             "2021 ",
             "2021-03-04 ",
             "2021-03-04T10:30:00Z ",
             "yesterday",
             "2021/03",
             "2021-03-04 10:30",
             "2021-03-04T10:30Z",            // a zone only after the seconds
             "2021-03-04T10:30:00Q",         // not a zone
             "2021-03-04T10:30:00+02:00x",   // left over
             "2021-03-04T10:30:00+02:00:00", // left over
             "2021-03-04T10:30:00+40:00",    // zones a packed time cannot hold
             "2021-03-04T10:30:00-35:00",
             "2021-03-04T10:30:00+00:2048",
             "2021-03-04T10:30:00+99999999999",
             "2021-x",
             "2021-03-04T10:30:.",
             "2021-03-04T10:30:1e3Z",
             "99999999999", // too many digits
             "2042",        // beyond what a packed time holds
             "1897",
         }) {
        packed_time t = 0;
        EXPECT_FALSE(parse_query_date(text, t)) << "'" << text << "'";
    }
}

} // namespace
