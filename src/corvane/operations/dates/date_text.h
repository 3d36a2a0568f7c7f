// Date texts: the short, full and relative dates the user reads, and the raw form handed to git.
// Shown dates are local times in the zone in force at each date, as git's "format-local" does.
#pragma once

#include "ostrel/objects/packed_time.h"

#include <cstdint>
#include <string>

// How times of day are written: the "time_format" setting ("12h" is 1, "24h" is 2, anything else
// 0). Formatting treats 2 as the 24-hour clock, 0 as the locale's choice and any other value as
// the 12-hour clock.
enum class clock_format : uint8_t {
    system = 0,
    twelve_hour = 1,
    twenty_four_hour = 2,
};

extern const char* const weekday_names[7]; // Sunday first
extern const char* const month_names[12];  // January first

struct calendar_time {
    int32_t year = 0;     // full year
    int32_t month = 0;    // 0-11
    int32_t day = 1;      // day of month, 1-31
    int32_t hour = 0;     // 0-23
    int32_t minute = 0;   // 0-59
    int32_t second = 0;   // 0-60
    int32_t weekday = 0;  // 0 is Sunday
    int32_t year_day = 0; // 0-365
};

// The local zone's offset from UTC now, in minutes east; 0 when the zone cannot be read.
int32_t local_utc_offset_minutes();
// The current time with the local offset; 0 when the clock cannot be read.
ostrel::packed_time now_packed_time();
// The local calendar fields of t (whole seconds, truncated toward zero), with the zone's offset
// at that instant; false when the platform refuses the conversion.
bool display_calendar_time(ostrel::packed_time t, calendar_time& out);

// Whether the clock format writes 24-hour times (0 asks the locale).
bool uses_24_hour_clock(clock_format format);

// Every formatter returns an empty text when a time cannot be broken down. The 12-hour forms of
// the short date put a thin space (U+2009) before AM/PM, the full date an ordinary blank.
std::string format_short_date(ostrel::packed_time t, ostrel::packed_time now, clock_format format);
std::string format_full_date(ostrel::packed_time t, clock_format format);
// "just now" under a minute (or in the future), else "<n> <unit>[s] ago", n rounded.
std::string format_relative_age(ostrel::packed_time t);
std::string format_relative_age(ostrel::packed_time t, ostrel::packed_time now);
// The full date, then the age in round brackets.
std::string format_age_and_date(ostrel::packed_time t, clock_format format);
std::string format_age_and_date(ostrel::packed_time t, clock_format format, ostrel::packed_time now);
// Git's raw date, "<seconds> +hhmm", with the offset stored in t.
std::string format_git_date(ostrel::packed_time t);

// The Julian day number of the date (Fliegel and Van Flandern).
int32_t julian_day_number(const calendar_time& date);
