// The 24-hour question: time formats, the C locale, and a 12-hour locale compiled for the test.
#include "corvane/operations/dates/clock_preference.h"

#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

// glibc 2.36's newlocale keeps the split LOCPATH list it searched; that leak is the C library's.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this hook by its plain C name. It drops a leak when a function in the
    // allocation's stack matches the pattern, so other leaks are still reported.
    return "leak:__argz_add_sep\n";
}

namespace {

// The hour conversion decides. %OH and %-H check that modifiers are skipped, and "%%H %I" that an
// escaped percent sign turns the H into plain text, leaving the 12-hour %I. A format with no hour,
// an empty one or a lone percent sign gives false.
TEST(clock_preference, reads_the_hour_conversions_of_a_time_format) {
    const struct {
        const char* format;
        bool twenty_four;
    } cases[] = {
        {"%H:%M:%S", true}, {"%k.%M", true},      {"%R", true},           {"%T", true},
        {"%OH:%M", true},   {"%-H:%M", true},     {"%I:%M:%S %p", false}, {"%l:%M %p", false},
        {"%r", false},      {"%p %-I:%M", false}, {"%M minutes", false},  {"", false},
        {"%%H %I", false},  {"%", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(time_format_uses_24_hour(c.format), c.twenty_four) << c.format;
}

TEST(clock_preference, c_locale_is_24_hour) {
    EXPECT_EQ(locale_uses_24_hour_clock("C"), std::optional<bool>(true));
    EXPECT_EQ(locale_uses_24_hour_clock("POSIX"), std::optional<bool>(true));
    // An unknown locale gives an empty answer rather than false, so it cannot be taken for a
    // 12-hour one.
    EXPECT_EQ(locale_uses_24_hour_clock("xx_NOWHERE.none"), std::nullopt);
}

// A locale with only a time category, compiled with localedef into a folder of its own.
TEST(clock_preference, a_12_hour_locale_is_12_hour) {
    if (access("/usr/share/i18n/charmaps/ANSI_X3.4-1968.gz", R_OK) != 0)
        GTEST_SKIP() << "the locales package is not installed; localedef has no charmaps";
    test_support::temp_dir folder;
    test_support::write_file(folder / "twelve.src",
                             "LC_TIME\n"
                             "abday \"Sun\";\"Mon\";\"Tue\";\"Wed\";\"Thu\";\"Fri\";\"Sat\"\n"
                             "day \"Sunday\";\"Monday\";\"Tuesday\";\"Wednesday\";\"Thursday\";\"Friday\";"
                             "\"Saturday\"\n"
                             "abmon \"Jan\";\"Feb\";\"Mar\";\"Apr\";\"May\";\"Jun\";\"Jul\";\"Aug\";\"Sep\";"
                             "\"Oct\";\"Nov\";\"Dec\"\n"
                             "mon \"January\";\"February\";\"March\";\"April\";\"May\";\"June\";\"July\";"
                             "\"August\";\"September\";\"October\";\"November\";\"December\"\n"
                             "d_t_fmt \"%a %d %b %Y %r\"\n"
                             "d_fmt \"%m/%d/%Y\"\n"
                             "t_fmt \"%I:%M:%S %p\"\n"
                             "am_pm \"AM\";\"PM\"\n"
                             "t_fmt_ampm \"%I:%M:%S %p\"\n"
                             "END LC_TIME\n");
    // -c: the other categories are missing on purpose.
    const auto made = test_support::run_command(
        {"localedef", "-c", "-i", folder / "twelve.src", "-f", "ANSI_X3.4-1968", folder / "twelve"});
    // The compiled file is checked instead of the exit code, as localedef can return nonzero for
    // mere warnings and still write the locale under -c.
    if (access((folder / "twelve/LC_TIME").c_str(), R_OK) != 0)
        GTEST_SKIP() << "localedef made no locale: " << made.err;

    const char* old = std::getenv("LOCPATH");
    // Copied before setenv, which may invalidate the text old points to; from then on old serves
    // only as a null test.
    const std::string saved = old ? old : "";
    // A locale's name is looked up as a folder below LOCPATH, so "twelve" leads to the LC_TIME
    // file just compiled.
    setenv("LOCPATH", folder.path().c_str(), 1);
    const auto answer = locale_uses_24_hour_clock("twelve");
    if (old)
        setenv("LOCPATH", saved.c_str(), 1);
    else
        unsetenv("LOCPATH");
    // A locale that failed to load would give an empty answer and fail here, so this also proves
    // the compiled one was read.
    EXPECT_EQ(answer, std::optional<bool>(false));
}

} // namespace
