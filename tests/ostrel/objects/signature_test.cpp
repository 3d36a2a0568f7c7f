// Person lines of commits, tags and reflogs.
#include "ostrel/objects/signature.h"

#include <gtest/gtest.h>

using namespace ostrel;

// Feeds person lines to parse_signature and compares the name, email, time and zone with a table;
// a failed check prints the input line.
TEST(parse_signature, reads_name_email_time_and_zone) {
    struct signature_case {
        const char* text;
        const char* name;
        const char* email;
        int64_t seconds;
        int16_t offset;
    };
    // Zones are held in signed minutes: -0700 is -(7 * 60) = -420 and +0130 is 60 + 30 = 90. If
    // the time is missing or not a number, both time and zone are 0, even when a zone follows it.
    const signature_case cases[] = {
        {"A U Thor  <a@b.c> 999 -0700", "A U Thor", "a@b.c", 999, -420},
        {"A U Thor", "A U Thor", "", 0, 0},
        {"  \n\tName <e> 1700000000 +0130", "Name", "e", 1700000000, 90},
        {"Name <e> -5 -0800", "Name", "e", -5, -480},
        {"Name <unterminated 123 +0100", "Name", "unterminated 123 +0100", 0, 0},
        {"Name <e>", "Name", "e", 0, 0},
        {"Name\t <e> 12", "Name", "e", 12, 0},
        {"<e> 1 +0000", "", "e", 1, 0},
        {"", "", "", 0, 0},
        {"N <e> x +0100", "N", "e", 0, 0},
    };
    for (const signature_case& c : cases) {
        const signature s = parse_signature(c.text);
        EXPECT_EQ(s.name.to_string(), c.name) << c.text;
        EXPECT_EQ(s.email.to_string(), c.email) << c.text;
        EXPECT_EQ(s.seconds, c.seconds) << c.text;
        EXPECT_EQ(s.offset_minutes, c.offset) << c.text;
    }
}

// Checks just the name, which leaves open what the time and zone become when they do not fit their
// types.
TEST(parse_signature, survives_numbers_that_overflow) {
    const signature s = parse_signature("N <e> -99999999999999999999999 +99999999999999999999");
    EXPECT_EQ(s.name.to_string(), "N");
}
