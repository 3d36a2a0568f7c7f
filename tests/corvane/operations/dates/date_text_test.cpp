// Date texts under three zones with a fixed "now", and against git's own local and raw dates.
#include "corvane/operations/dates/date_text.h"

#include "corvane/operations/dates/clock_preference.h"
#include "corvane/operations/support/test_time_zones.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <sstream>

namespace {

using ostrel::pack_time;
using ostrel::packed_time;
using test_support::test_zone;
using test_support::test_zones;
using test_support::time_zone_scope;
using test_support::utc_seconds;

// A local wall-clock time of the zone (summer from April to October). The stored offset is one no
// zone here has, as display must not use it.
packed_time local_time(const test_zone& z, const char* text) {
    // Skips the year and reads the month: "2021-06-16 15:00" gives 6.
    int month = 0;
    std::sscanf(text, "%*d-%d", &month);
    // Only the month is looked at, so texts passed here must keep clear of March and November,
    // when New York changes its offset partway through the month.
    const int32_t offset = month >= 4 && month <= 10 ? z.summer_offset : z.winter_offset;
    // utc_seconds reads the text as if it were UTC, and taking the offset away gives the real
    // instant. For New York in summer (-240), 15:00 becomes 19:00 UTC.
    return pack_time(utc_seconds(text) - offset * 60, 540);
}

// "_" stands for the thin space before AM and PM.
std::string thin(std::string text) {
    // Texts without the mark, such as "Thu, 31 Dec 2020", come back unchanged, so the caller can
    // pass every 12-hour text through here.
    const size_t at = text.find('_');
    if (at != std::string::npos)
        text.replace(at, 1, "\xE2\x80\x89");
    return text;
}

// The short form depends on the local calendar day. Today shows the time alone, and the six days
// before it add the weekday: 10 June still does, while 9 June, seven days back, shows its date.
// Other dates of the same year leave out the year, and those of another year leave out the time.
// Full dates have a plain space before AM and PM, so their texts carry no "_".
TEST(date_text, short_and_full_dates_in_each_zone) {
    const struct {
        const char* local;
        const char* short_24;
        const char* short_12;
        const char* full_24;
        const char* full_12;
    } cases[] = {
        // now is Wednesday 2021-06-16 15:00 local
        {"2021-06-16 00:05", "00:05", "12:05_AM", "Wed, 16 Jun 2021 00:05", "Wed, 16 Jun 2021 12:05 AM"},
        {"2021-06-16 12:30", "12:30", "12:30_PM", "Wed, 16 Jun 2021 12:30", "Wed, 16 Jun 2021 12:30 PM"},
        {"2021-06-16 23:59", "23:59", "11:59_PM", "Wed, 16 Jun 2021 23:59", "Wed, 16 Jun 2021 11:59 PM"},
        {"2021-06-15 23:59", "Tue 23:59", "Tue 11:59_PM", "Tue, 15 Jun 2021 23:59",
         "Tue, 15 Jun 2021 11:59 PM"},
        {"2021-06-10 08:00", "Thu 08:00", "Thu 8:00_AM", "Thu, 10 Jun 2021 08:00",
         "Thu, 10 Jun 2021 8:00 AM"},
        {"2021-06-09 08:00", "Wed, 9 Jun 08:00", "Wed, 9 Jun 8_AM", "Wed, 9 Jun 2021 08:00",
         "Wed, 9 Jun 2021 8:00 AM"},
        // Tomorrow (clock skew) never takes the weekday-and-time form.
        {"2021-06-17 09:00", "Thu, 17 Jun 09:00", "Thu, 17 Jun 9_AM", "Thu, 17 Jun 2021 09:00",
         "Thu, 17 Jun 2021 9:00 AM"},
        // Winter: shown with the winter offset, so the wall-clock time stays.
        {"2021-01-05 10:00", "Tue, 5 Jan 10:00", "Tue, 5 Jan 10_AM", "Tue, 5 Jan 2021 10:00",
         "Tue, 5 Jan 2021 10:00 AM"},
        {"2020-12-31 22:00", "Thu, 31 Dec 2020", "Thu, 31 Dec 2020", "Thu, 31 Dec 2020 22:00",
         "Thu, 31 Dec 2020 10:00 PM"},
        {"2022-01-03 13:00", "Mon, 3 Jan 2022", "Mon, 3 Jan 2022", "Mon, 3 Jan 2022 13:00",
         "Mon, 3 Jan 2022 1:00 PM"},
    };
    for (const test_zone& z : test_zones) {
        // The formatters take no zone argument, so the zone must be in force before they run.
        // local_time does not depend on it, as it uses the offsets in z.
        time_zone_scope scope(z.name);
        // Rebuilt for each zone, so "now" is 15:00 on the wall clock everywhere and one table of
        // expected texts fits all zones, though the instants differ.
        const packed_time now = local_time(z, "2021-06-16 15:00");
        for (const auto& c : cases) {
            const packed_time t = local_time(z, c.local);
            SCOPED_TRACE(std::string(z.name) + " " + c.local);
            EXPECT_EQ(format_short_date(t, now, clock_format::twenty_four_hour), c.short_24);
            EXPECT_EQ(format_short_date(t, now, clock_format::twelve_hour), thin(c.short_12));
            EXPECT_EQ(format_full_date(t, clock_format::twenty_four_hour), c.full_24);
            EXPECT_EQ(format_full_date(t, clock_format::twelve_hour), c.full_12);
            // Values outside the enumeration mean the 12-hour clock, the system value the locale's.
            EXPECT_EQ(format_full_date(t, clock_format(7)), c.full_12);
            // The answer depends on the machine running the test, so the expected text is chosen
            // by asking the same locale query.
            EXPECT_EQ(format_full_date(t, clock_format::system),
                      system_uses_24_hour_clock() ? c.full_24 : c.full_12);
        }
    }
}

// The unit is chosen from the age before rounding: 59 minutes 40 seconds becomes "60 minutes ago",
// not "1 hour ago", and 729 days still count in months. Halves round up, as 90 seconds gives 2
// minutes. A time in the future reads "just now".
TEST(date_text, ages_round_to_the_nearest_unit) {
    const struct {
        int64_t seconds_ago;
        const char* text;
    } cases[] = {
        {0, "just now"},
        {59, "just now"},
        {-3600, "just now"},
        {60, "1 minute ago"},
        {90, "2 minutes ago"},
        {59 * 60 + 40, "60 minutes ago"},
        {3600, "1 hour ago"},
        {23 * 3600 + 40 * 60, "24 hours ago"},
        {86400, "1 day ago"},
        {6 * 86400 + 13 * 3600, "7 days ago"},
        {7 * 86400, "1 week ago"},
        {60 * 86400, "9 weeks ago"},
        {100 * 86400, "3 months ago"},
        {729 * 86400, "24 months ago"},
        {800 * 86400, "2 years ago"},
        {365 * 86400, "12 months ago"},
        {3650 * 86400, "10 years ago"},
    };
    for (const test_zone& z : test_zones) {
        time_zone_scope scope(z.name);
        const packed_time now = local_time(z, "2021-06-16 15:00");
        for (const auto& c : cases) {
            // The same instant as now, moved back by the age, but stored with offset 0 where now
            // has 540. The age must therefore come from the instants and not from the stored
            // offsets.
            const packed_time t =
                pack_time(utc_seconds("2021-06-16 15:00") - z.summer_offset * 60 - c.seconds_ago, 0);
            EXPECT_EQ(format_relative_age(t, now), c.text) << z.name << " " << c.seconds_ago;
        }
    }
    // The step to minutes falls on the microsecond.
    const packed_time now = pack_time(1'600'000'000, 0);
    // Subtracting from the packed value moves it by microseconds: one short of 60,000,000 is still
    // "just now", and the full minute is not.
    EXPECT_EQ(format_relative_age(now - 59'999'999, now), "just now");
    EXPECT_EQ(format_relative_age(now - 60'000'000, now), "1 minute ago");
}

TEST(date_text, age_and_date_joins_both) {
    time_zone_scope scope("America/New_York");
    // Entry 2 must be the zone named in the scope above, as local_time takes its offsets from the
    // entry while the formatter uses the zone in force.
    const packed_time now = local_time(test_zones[2], "2021-06-16 15:00");
    const packed_time t = local_time(test_zones[2], "2021-06-13 15:00");
    EXPECT_EQ(format_age_and_date(t, clock_format::twenty_four_hour, now),
              "Sun, 13 Jun 2021 15:00 (3 days ago)");
    EXPECT_EQ(format_age_and_date(t, clock_format::twelve_hour, now),
              "Sun, 13 Jun 2021 3:00 PM (3 days ago)");
}

TEST(date_text, now_carries_the_local_offset) {
    // This test runs at the real current date, so it suits only zones whose offset equals
    // summer_offset all year. New York would fail in winter.
    for (const test_zone& z : {test_zones[0], test_zones[1]}) {
        time_zone_scope scope(z.name);
        EXPECT_EQ(local_utc_offset_minutes(), z.summer_offset);
        const packed_time now = now_packed_time();
        EXPECT_EQ(ostrel::packed_time_offset_minutes(now), z.summer_offset);
        // The clock is read twice, so the two values may fall in different seconds; the margin of
        // 2 allows for that.
        EXPECT_LE(std::abs(ostrel::packed_time_microseconds(now) / 1000000 - int64_t(time(nullptr))), 2);
        EXPECT_EQ(format_relative_age(now), "just now");
    }
}

TEST(date_text, calendar_fields_and_julian_days) {
    time_zone_scope scope("Asia/Kolkata");
    calendar_time date;
    // 18:45 UTC is 00:15 the next day in Kolkata.
    ASSERT_TRUE(display_calendar_time(pack_time(utc_seconds("2021-12-31 18:45"), 0), date));
    EXPECT_EQ(date.year, 2022);
    // Months count from 0, so January is 0, and so do weekdays from Sunday, which makes Saturday
    // 6.
    EXPECT_EQ(date.month, 0);
    EXPECT_EQ(date.day, 1);
    EXPECT_EQ(date.hour, 0);
    EXPECT_EQ(date.minute, 15);
    EXPECT_EQ(date.weekday, 6);
    EXPECT_EQ(date.year_day, 0);
    // 22 years after the 2000 value below: 22 * 365 days plus 6 leap days is 8036, and 2451545 +
    // 8036 = 2459581.
    EXPECT_EQ(julian_day_number(date), 2459581);
    calendar_time epoch;
    epoch.year = 2000;
    epoch.month = 0;
    epoch.day = 1;
    EXPECT_EQ(julian_day_number(epoch), 2451545);
    // 28 February 1900 lies 36466 days before 1 January 2000, which holds only if 1900 is not
    // counted as a leap year.
    epoch.year = 1900;
    epoch.month = 1;
    epoch.day = 28;
    EXPECT_EQ(julian_day_number(epoch), 2415079);
}

// Commits at chosen instants around both daylight-saving changes of 2021 in New York, and around
// midnight in Kolkata.
class date_text_against_git : public ::testing::Test {
protected:
    void commit_at(const std::string& date) {
        const auto out =
            test_support::git_with_environment(repo.path(), {"commit", "--allow-empty", "-q", "-m", date},
                                               {"GIT_AUTHOR_DATE=" + date, "GIT_COMMITTER_DATE=" + date});
        // A failed assertion leaves only this helper, and the calling test goes on; the tests'
        // checks on the number of log lines then stop it.
        ASSERT_EQ(out.exit_code, 0) << out.err;
    }

    // git log lines "<seconds> <date>" in the zone.
    std::vector<std::pair<int64_t, std::string>> log(const std::string& date_format, const char* time_zone) {
        // The history is a single line of commits, so --reverse lists them in the order they were
        // made, even when their dates are not ascending.
        const auto out = test_support::git_with_environment(
            repo.path(), {"log", "--reverse", "--date=" + date_format, "--format=%at %ad"},
            {std::string("TZ=") + time_zone});
        // ASSERT_EQ needs a function returning void, so a failure here is recorded and the lines
        // read so far are still returned.
        EXPECT_EQ(out.exit_code, 0) << out.err;
        std::vector<std::pair<int64_t, std::string>> lines;
        std::istringstream stream(out.out);
        std::string line;
        while (std::getline(stream, line)) {
            // Only the first blank separates the two parts, as the date has blanks of its own: the
            // raw line "631152000 631152000 +0100" leaves "631152000 +0100".
            const size_t blank = line.find(' ');
            lines.emplace_back(std::stoll(line.substr(0, blank)), line.substr(blank + 1));
        }
        return lines;
    }

    // GoogleTest builds a new fixture object for each test, so the commits of one test do not add
    // to the line count of the other.
    test_support::git_repository repo;
};

// In New York 06:59Z and 07:00Z on 14 March are 01:59 and 03:00, and 05:30Z and 06:30Z on 7
// November both read 01:30. In Kolkata 18:45Z on 15 July is already 00:15 on the 16th.
TEST_F(date_text_against_git, full_dates_equal_git_local_dates_across_daylight_saving) {
    for (const char* date :
         {"2021-01-15T12:00:00Z", "2021-03-14T06:59:00Z", "2021-03-14T07:00:00Z", "2021-03-14T07:30:00Z",
          "2021-07-15T12:00:00Z", "2021-07-15T18:45:00Z", "2021-11-07T05:30:00Z", "2021-11-07T06:30:00Z",
          "2021-11-08T04:59:00Z", "2021-12-31T23:59:00Z"})
        commit_at(date);
    for (const test_zone& z : test_zones) {
        time_zone_scope scope(z.name);
        const auto full = log("format-local:%a, %-d %b %Y %H:%M", z.name);
        // With an empty log the loops below would compare nothing and pass.
        ASSERT_EQ(full.size(), 10u);
        for (const auto& [seconds, text] : full)
            EXPECT_EQ(format_full_date(pack_time(seconds, 0), clock_format::twenty_four_hour), text)
                << z.name;
        for (const auto& [seconds, text] : log("format-local:%a, %-d %b %Y %-I:%M %p", z.name))
            EXPECT_EQ(format_full_date(pack_time(seconds, 0), clock_format::twelve_hour), text) << z.name;
    }
}

TEST_F(date_text_against_git, git_dates_equal_git_raw_dates) {
    const packed_time times[] = {
        pack_time(631152000, 60),   pack_time(631152000, -330),  pack_time(1700000000, 0),
        pack_time(1700000000, 345), pack_time(1700000000, -720), pack_time(946684800, 840),
        pack_time(2000000000, -59),
    };
    // 1990-01-01 00:00 UTC with offsets +60 and -330.
    EXPECT_EQ(format_git_date(times[0]), "631152000 +0100");
    // The sign covers hours and minutes together: -330 is -(5 * 60 + 30), written -0530.
    EXPECT_EQ(format_git_date(times[1]), "631152000 -0530");
    for (const packed_time t : times)
        commit_at(format_git_date(t));
    // Raw dates keep each commit's own offset, so the zone given here does not change them.
    const auto raw = log("raw", "UTC");
    // Must stop the test on a mismatch, as the loop uses one index for both lists.
    ASSERT_EQ(raw.size(), std::size(times));
    for (size_t i = 0; i < raw.size(); ++i)
        EXPECT_EQ(format_git_date(times[i]), raw[i].second);
}

} // namespace
