// The order packages are layered in, and how ignored packages are hidden.
#include "ui/resources/app_loader/package_order.h"

#include <gtest/gtest.h>

namespace {

// Reduces a comparison to -1, 0 or 1, so that the table checks the order and not the size of the
// result.
int sign(int32_t v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

TEST(package_order, default_first_user_last_the_rest_by_name_without_case) {
    struct row {
        const char* a;
        const char* b;
        int expected;
    };
    // The fixed names are matched with their exact case, unlike the rest: "default" is an ordinary
    // name that sorts after "Alpha", and "user" sorts before "Zulu", while "alpha" equals "Alpha".
    const row rows[] = {
        {"Default", "Alpha", -1}, {"Alpha", "Default", 1}, {"Default", "Default", 0}, {"User", "Zulu", 1},
        {"Zulu", "User", -1},     {"User", "User", 0},     {"alpha", "Alpha", 0},     {"Alp", "alpha", -1},
        {"default", "Alpha", 1},  {"Default", "User", -1}, {"User", "Default", 1},    {"user", "Zulu", -1},
    };
    for (const row& r : rows)
        EXPECT_EQ(sign(compare_package_names(r.a, r.b)), r.expected) << r.a << " vs " << r.b;
    EXPECT_LT(compare_package_archive_names("Default.velvane-package", "A.velvane-package"), 0);
    EXPECT_GT(compare_package_archive_names("User.velvane-package", "Z.velvane-package"), 0);
    // Without the archive extension "Default" loses its first place and sorts by its letters,
    // after "A".
    EXPECT_GT(compare_package_archive_names("Default", "A.velvane-package"), 0);
}

TEST(package_order, the_ignored_filter_hides_package_folders_and_git_but_never_everything) {
    const file_pattern_filter filter = ignored_packages_filter({"Foo", "", "Bar"});
    // The empty name yields no pattern, so two folders and ".git" make three; a bare "/" must not
    // get in.
    ASSERT_EQ(filter.exclude.size(), 3u);
    EXPECT_EQ(filter.exclude[0].text, "Foo/");
    EXPECT_EQ(filter.exclude[1].text, "Bar/");
    EXPECT_EQ(filter.exclude[2].text, ".git");
    EXPECT_TRUE(filter.include.empty());
}

TEST(package_order, lists_are_logged_quoted) {
    EXPECT_EQ(package_list_text({}), "[]");
    // The quotes keep a name with a space recognisable as one entry.
    EXPECT_EQ(package_list_text({"a", "b c"}), "[\"a\", \"b c\"]");
}

} // namespace
