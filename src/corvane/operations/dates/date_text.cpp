// Date texts. Each date is shown with the local offset in force at that date, not today's, so that
// dates on the other side of a daylight-saving change keep their wall-clock time.
#include "corvane/operations/dates/date_text.h"

#include "corvane/operations/dates/clock_preference.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

using ostrel::packed_time;
using ostrel::packed_time_microseconds;
using ostrel::packed_time_offset_minutes;

// Turns packed times into display text with fixed English names, and into git's raw form. The
// short and full dates share one path: display_calendar_time splits the instant into local fields,
// uses_24_hour_clock picks the layout and bounded_text prints it. Ages work on the microsecond
// difference alone and need no calendar. The offset stored in a packed time is read only for git's
// form. Overloads without a current time read the clock once and pass it on.
const char* const weekday_names[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
const char* const month_names[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

namespace {

constexpr int64_t microseconds_per_second = 1000000;
constexpr const char* thin_space = "\xE2\x80\x89";

// The texts are built in fixed buffers; one that would overflow gives an empty text.
template <size_t size, typename... values>
std::string bounded_text(const char* format, values... arguments) {
    char buffer[size];
    const int length = std::snprintf(buffer, size, format, arguments...);
    // snprintf returns the length the whole text needs without its terminator, so a length equal
    // to size already means a cut text: a buffer of 16 holds at most 15 characters.
    if (length < 0 || size_t(length) >= size)
        return {};
    return std::string(buffer, size_t(length));
}

// Midnight and noon both read 12: hour 0 gives 12, 12 stays 12 and 13 gives 1. The result loses
// the half of the day, so callers print am_pm of the same hour beside it.
unsigned twelve_hour(int32_t hour) {
    if (hour == 0)
        return 12;
    return unsigned(hour > 12 ? hour - 12 : hour);
}

const char* am_pm(int32_t hour) {
    return hour < 12 ? "AM" : "PM";
}

} // namespace

int32_t local_utc_offset_minutes() {
    const time_t now = time(nullptr);
    tm local{};
    if (now == time_t(-1) || !localtime_r(&now, &local))
        return 0;
    // tm_gmtoff is in seconds east of UTC: 19800 gives 330 minutes.
    return int32_t(local.tm_gmtoff / 60);
}

packed_time now_packed_time() {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return 0;
    // Only whole seconds are passed on, so a time with a fraction in the current second can lie
    // slightly ahead of this one; format_relative_age takes that as "just now".
    return ostrel::pack_time(now.tv_sec, local_utc_offset_minutes());
}

bool display_calendar_time(packed_time t, calendar_time& out) {
    const time_t seconds = time_t(packed_time_microseconds(t) / microseconds_per_second);
    tm local{};
    if (!localtime_r(&seconds, &local))
        return false;
    // tm counts years from 1900. The month stays zero-based because it indexes month_names
    // directly.
    out.year = local.tm_year + 1900;
    out.month = local.tm_mon;
    out.day = local.tm_mday;
    out.hour = local.tm_hour;
    out.minute = local.tm_min;
    out.second = local.tm_sec;
    out.weekday = local.tm_wday;
    out.year_day = local.tm_yday;
    return true;
}

bool uses_24_hour_clock(clock_format format) {
    if (format == clock_format::twenty_four_hour)
        return true;
    if (format == clock_format::system)
        return system_uses_24_hour_clock();
    return false;
}

std::string format_short_date(packed_time t, packed_time now, clock_format format) {
    calendar_time date, today;
    if (!display_calendar_time(t, date) || !display_calendar_time(now, today))
        return {};
    const bool full_clock = uses_24_hour_clock(format);
    const char* weekday = weekday_names[date.weekday];
    const char* month = month_names[date.month];
    const unsigned hour = unsigned(date.hour);
    const unsigned minute = unsigned(date.minute);
    // Compares local calendar days, not elapsed time: at 00:05, a commit from 23:55 is ten minutes
    // old but already gets its weekday.
    if (date.year == today.year && date.year_day == today.year_day) {
        if (full_clock)
            return bounded_text<128>("%02u:%02u", hour, minute);
        return bounded_text<128>("%u:%02u%s%s", twelve_hour(date.hour), minute, thin_space, am_pm(date.hour));
    }
    // Unsigned, so a date in the future never counts as within the last week.
    const uint32_t days_back = uint32_t(julian_day_number(today) - julian_day_number(date));
    // Stops at six because a date seven days back would carry today's weekday name. Tested before
    // the year so that 30 December seen on 2 January, three days back, still gets the weekday
    // form. Tomorrow gives -1, which wraps to 4294967295 and falls through.
    if (days_back <= 6) {
        if (full_clock)
            return bounded_text<128>("%.3s %02u:%02u", weekday, hour, minute);
        return bounded_text<128>("%.3s %u:%02u%s%s", weekday, twelve_hour(date.hour), minute, thin_space,
                                 am_pm(date.hour));
    }
    const unsigned day = unsigned(date.day);
    if (date.year == today.year) {
        if (full_clock)
            return bounded_text<128>("%.3s, %u %.3s %02u:%02u", weekday, day, month, hour, minute);
        return bounded_text<128>("%.3s, %u %.3s %u%s%s", weekday, day, month, twelve_hour(date.hour),
                                 thin_space, am_pm(date.hour));
    }
    return bounded_text<128>("%.3s, %u %.3s %.4u", weekday, day, month, unsigned(date.year));
}

std::string format_full_date(packed_time t, clock_format format) {
    calendar_time date;
    if (!display_calendar_time(t, date))
        return {};
    const char* weekday = weekday_names[date.weekday];
    const char* month = month_names[date.month];
    if (uses_24_hour_clock(format))
        return bounded_text<128>("%.3s, %u %.3s %.4u %02u:%02u", weekday, unsigned(date.day), month,
                                 unsigned(date.year), unsigned(date.hour), unsigned(date.minute));
    return bounded_text<128>("%.3s, %u %.3s %.4u %u:%02u %s", weekday, unsigned(date.day), month,
                             unsigned(date.year), twelve_hour(date.hour), unsigned(date.minute),
                             am_pm(date.hour));
}

std::string format_relative_age(packed_time t) {
    return format_relative_age(t, now_packed_time());
}

std::string format_relative_age(packed_time t, packed_time now) {
    const int64_t age = packed_time_microseconds(now) - packed_time_microseconds(t);
    // Negative ages leave here too, which the rounding below relies on.
    if (age <= 59'999'999)
        return "just now";
    struct unit {
        int64_t below_or_at;
        const char* word;
        int64_t length;
    };
    // Limits are inclusive, in microseconds, and must ascend; the INT64_MAX entry ends the search.
    // A month is 30.44 days and a year 365. Weeks run until two such months and months until two
    // years, so the smallest counts shown for these units are "2 months" and "2 years".
    static constexpr unit units[] = {
        {3'599'999'999, "minute", 60'000'000},
        {86'399'999'999, "hour", 3'600'000'000},
        {604'799'999'999, "day", 86'400'000'000},
        {5'260'031'999'999, "week", 604'800'000'000},
        {63'071'999'999'999, "month", 2'630'016'000'000},
        {INT64_MAX, "year", 31'536'000'000'000},
    };
    // The unit is fixed before rounding, so a count can reach the next unit's size: 59 minutes 30
    // seconds gives "60 minutes ago", not "1 hour ago".
    const unit* chosen = units;
    while (age > chosen->below_or_at)
        ++chosen;
    // Rounded to the nearest count, halves up; the age is positive here.
    const long long count = (age + chosen->length / 2) / chosen->length;
    return bounded_text<16>("%lld %s%s ago", count, chosen->word, count == 1 ? "" : "s");
}

std::string format_age_and_date(packed_time t, clock_format format) {
    return format_age_and_date(t, format, now_packed_time());
}

std::string format_age_and_date(packed_time t, clock_format format, packed_time now) {
    return format_full_date(t, format) + " (" + format_relative_age(t, now) + ")";
}

// The seconds stay in UTC and the offset is only written beside them. The sign is split off first
// so that both parts print as positive numbers: -210 minutes becomes "-0330".
std::string format_git_date(packed_time t) {
    const long long seconds = packed_time_microseconds(t) / microseconds_per_second;
    const int32_t offset = packed_time_offset_minutes(t);
    const unsigned magnitude = unsigned(std::abs(offset));
    return bounded_text<128>("%lld %c%02u%02u", seconds, offset < 0 ? '-' : '+', magnitude / 60,
                             magnitude % 60);
}

// Relies on integer division truncating toward zero: a is -1 for January and February and 0
// otherwise, which counts those months with the previous year and puts the leap day last. For 1
// January 2000 the terms are 2483334 + 336 - 51 + 1 - 32075 = 2451545. Consecutive dates differ by
// one, so subtracting two results gives days across month and year ends.
int32_t julian_day_number(const calendar_time& date) {
    const int32_t m = date.month + 1;
    const int32_t y = date.year;
    const int32_t a = (m - 14) / 12;
    return 1461 * (y + 4800 + a) / 4 + 367 * (m - 2 - 12 * a) / 12 - 3 * ((y + 4900 + a) / 100) / 4 +
           date.day - 32075;
}
