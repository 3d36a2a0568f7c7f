// Report ids: the byte order of the text form and the random version 4 form.
#include "corvane/app/crash/crash_id.h"

#include "corvane/app/support/crash_id_form.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(crash_id, first_three_fields_read_little_endian_then_bytes_in_order) {
    const uint8_t bytes[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                               0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0xf0};
    EXPECT_STREQ(format_crash_id(bytes).text, "04030201-0605-0807-090a-0b0c0d0e0ff0");
    const uint8_t zeros[16] = {};
    EXPECT_STREQ(format_crash_id(zeros).text, "00000000-0000-0000-0000-000000000000");
}

TEST(crash_id, random_ids_are_version_4_and_differ) {
    const std::string first = make_crash_id().text;
    const std::string second = make_crash_id().text;
    EXPECT_TRUE(is_random_crash_id(first)) << first;
    EXPECT_TRUE(is_random_crash_id(second)) << second;
    EXPECT_NE(first, second);
}

} // namespace
