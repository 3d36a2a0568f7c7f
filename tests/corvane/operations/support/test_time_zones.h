// Time zones for the date tests: a scope that runs a test under a zone, the zones the tests use
// with their offsets, and UTC times written as text.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace test_support {

// Sets TZ and re-reads it, and puts the old value back at the end. The process-wide zone changes,
// so tests using it must not run beside other threads that read local time.
class time_zone_scope {
public:
    explicit time_zone_scope(const char* zone) {
        const char* old = std::getenv("TZ");
        had_zone_ = old != nullptr;
        if (old)
            saved_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~time_zone_scope() {
        if (had_zone_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    time_zone_scope(const time_zone_scope&) = delete;
    time_zone_scope& operator=(const time_zone_scope&) = delete;

private:
    bool had_zone_ = false;
    std::string saved_;
};

struct test_zone {
    const char* name;
    int32_t summer_offset; // minutes east from April to October
    int32_t winter_offset;
};

inline constexpr test_zone test_zones[] = {
    {"UTC", 0, 0},
    {"Asia/Kolkata", 330, 330},
    {"America/New_York", -240, -300},
};

// Seconds since 1970 of "YYYY-MM-DD HH:MM[:SS]" (a 'T' may stand for the blank) read as UTC.
int64_t utc_seconds(const char* text);

} // namespace test_support
