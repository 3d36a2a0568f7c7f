// UTC times written as text, for the date tests.
#include "corvane/operations/support/test_time_zones.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace test_support {

int64_t utc_seconds(const char* text) {
    tm fields{};
    int year = 0, month = 0;
    const int read = std::sscanf(text, "%d-%d-%d%*1[ T]%d:%d:%d", &year, &month, &fields.tm_mday,
                                 &fields.tm_hour, &fields.tm_min, &fields.tm_sec);
    EXPECT_GE(read, 5) << text;
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    return int64_t(timegm(&fields));
}

} // namespace test_support
