// Whether the user's locale writes times on the 24-hour clock.
#pragma once

#include <optional>

// Asked once per process, from the LC_TIME locale the environment names (LC_ALL, LC_TIME, LANG);
// the process's own locale is never changed. A locale that cannot be loaded counts as C (24-hour).
bool system_uses_24_hour_clock();

// The same question for one locale name ("" for the environment's); nothing when the locale
// cannot be loaded.
std::optional<bool> locale_uses_24_hour_clock(const char* locale_name);

// Reads a strftime time format: %H, %k, %R and %T mean 24-hour, %I, %l and %r 12-hour; the first
// of them decides. A format with none of them is taken as 12-hour.
bool time_format_uses_24_hour(const char* format);
