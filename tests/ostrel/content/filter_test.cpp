// Clean filters run through the shell: results, required drivers, and file names that try to
// change the command.
#include "ostrel/content/filter.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace ostrel;
using test_support::temp_dir;

namespace {

// The order of the members matters: work_tree is initialised from dir, so dir must be declared
// first.
struct filter_fixture {
    temp_dir dir;
    std::string work_tree = dir.path();
    SP<filter_driver_table> drivers = make_sp<filter_driver_table>();

    // Builds a driver for one call and bypasses the table. The driver and the filter bound to it
    // are locals, and live until apply has returned its result.
    filter_result run(const std::string& clean, const std::string& path, const std::string& data,
                      bool required = false) {
        filter_driver driver;
        driver.clean = clean;
        driver.required = required;
        const bound_filter filter(&driver, &work_tree);
        return filter.apply(substring(path), substring(data));
    }
};

// Folds a result into one string for comparison. The error is checked first, and "output: " with
// nothing after it stays distinct from "nothing": the first is a filter that produced an empty
// file, the second gives no replacement for the input.
std::string describe(const filter_result& result) {
    if (result.has_error)
        return "error: " + result.failure.message;
    if (result.has_output)
        return "output: " + result.output;
    return "nothing";
}

} // namespace

TEST(filter, runs_clean_commands_and_reports_failures_as_configured) {
    filter_fixture f;
    struct test_case {
        std::string command;
        bool required;
        std::string expected;
    };
    // The same failing command gives "nothing" or an error depending only on the required flag.
    // Death by signal counts as a failure just like a non-zero exit, and pwd shows that commands
    // run in the work tree.
    const test_case cases[] = {
        {"tr a-z A-Z", false, "output: SOME DATA\n"},
        {"cat >/dev/null", false, "output: "},                     // nothing written, exit 0
        {"echo to-stderr >&2; cat", false, "output: some data\n"}, // standard error never reaches the result
        {"exit 1", false, "nothing"},
        {"exit 1", true, "error: Filter execution failed"},
        {"kill -9 $$", true, "error: Filter execution failed"},
        {"", true, "nothing"}, // an empty command disables the filter
        {"pwd", false, "output: " + f.work_tree + "\n"},
    };
    for (const test_case& c : cases)
        EXPECT_EQ(describe(f.run(c.command, "a.txt", "some data\n", c.required)), c.expected) << c.command;

    // Empty input does not skip the command. The next check ties the error to the function's name,
    // so renaming that function breaks this test.
    const filter_result failed = f.run("exit 3", "a.txt", "", true);
    EXPECT_EQ(std::string(failed.failure.location.function), "apply_single_filter");

    // Large input and output pass whole through both pipes.
    const std::string big(3 << 20, 'q');
    // 3 << 20 is 3,145,728 bytes, far more than a pipe holds. Since cat writes while it is still
    // being fed, sending all the input before reading any output would block both sides forever.
    EXPECT_EQ(f.run("cat", "big", big).output.size(), big.size());
}

TEST(filter, file_names_are_quoted_and_never_run) {
    filter_fixture f;
    const std::string names[] = {
        "plain.txt",         "with space.txt",      "$(touch pwned)", "`touch pwned`",
        "it's; touch pwned", "\"; touch pwned; \"", "a'b'c!d",        "semi;colon|pipe&amp>redirect",
        "new\nline",
    };
    // The shell's printf repeats its format for each argument, so one intact name gives exactly
    // two bracketed copies. An unquoted "with space.txt" would split and give four.
    for (const std::string& name : names) {
        // %f twice: both places get the same quoted name.
        const filter_result result = f.run("printf '[%s]' %f %f", name, "");
        EXPECT_EQ(describe(result), "output: [" + name + "][" + name + "]") << name;
    }
    EXPECT_FALSE(std::filesystem::exists(f.work_tree + "/pwned"));
    // Would be created by the ">redirect" in one of the names, if the shell acted on it.
    EXPECT_FALSE(std::filesystem::exists(f.work_tree + "/redirect"));
    // A single quote cannot be escaped inside single quotes, so the quoting closes, adds \' and
    // opens again: 'it' then \' then 's'.
    EXPECT_EQ(shell_quote(substring("it's")), "'it'\\''s'");
    // Without the pair of quotes an empty name would vanish from the command and shift the
    // arguments after it.
    EXPECT_EQ(shell_quote(substring("")), "''");
}

TEST(filter, runner_finds_drivers_by_exact_name_and_caches_them) {
    filter_fixture f;
    filter_driver lfs;
    lfs.clean = "cat";
    f.drivers->insert(substring("lfs"), lfs);
    filter_driver smudge_only;
    smudge_only.smudge = "cat";
    f.drivers->insert(substring("x"), smudge_only);

    filter_runner runner(f.drivers.get(), &f.work_tree);
    const bound_filter* found = runner.find_filter(substring("lfs"));
    ASSERT_NE(found, nullptr);
    // The second lookup must return the same object, not an equal copy.
    EXPECT_EQ(runner.find_filter(substring("lfs")), found);
    EXPECT_EQ(runner.find_filter(substring("LFS")), nullptr);
    EXPECT_EQ(runner.find_filter(substring("none")), nullptr);
    // A driver with only a smudge command leaves files unfiltered.
    const bound_filter* x = runner.find_filter(substring("x"));
    // A non-null filter does not promise output, so callers must look at the result as well.
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(describe(x->apply(substring("f"), substring("data"))), "nothing");
    // Uses the pointer from the first lookup after others have been made, so later lookups must
    // not move or free earlier filters.
    EXPECT_EQ(describe(found->apply(substring("f"), substring("data"))), "output: data");

    // A null table is allowed and acts as one without drivers.
    filter_runner without_table(nullptr, &f.work_tree);
    EXPECT_EQ(without_table.find_filter(substring("lfs")), nullptr);
}
