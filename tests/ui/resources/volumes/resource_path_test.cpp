/*
 * Checks, row by row, which paths count as plain relative resource paths.
 */
#include "ui/resources/volumes/resource_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(resource_path, only_plain_relative_paths_reach_the_file_system) {
    struct row {
        std::string path;
        bool plain;
    };
    // Dots count by whole segment: "a/..b/c.." passes, "User/.." does not. The explicit length 3
    // keeps the zero byte, where a plain literal would stop at "a".
    const row rows[] = {
        {"User/Preferences.json", true},
        {"x", true},
        {"a/..b/c..", true},
        {"a/./b", true},
        {"", false},
        {"..", false},
        {"../x", false},
        {"User/../../x", false},
        {"User/..", false},
        {"/etc/passwd", false},
        {"\\server\\share", false},
        {"a//b", false},
        {"a/b/", false},
        {std::string("a\0b", 3), false},
    };
    for (const row& r : rows)
        EXPECT_EQ(is_plain_resource_path(substring(r.path)), r.plain) << r.path;
}

} // namespace
