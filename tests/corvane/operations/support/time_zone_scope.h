// Runs a test under a time zone: sets TZ and re-reads it, and puts the old value back at the end.
// The process-wide zone is changed, so tests using it must not run beside other threads that read
// local time.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace test_support {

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

} // namespace test_support
