// The installer hand-off: the private copy, the seven arguments and the failures.
#include "corvane/app/self_update/installer_handoff.h"

#include <gtest/gtest.h>

#include "support/run_command.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Starts a recording program in place of the installer and checks what it was given, and checks
// the private copy made before the start. The recorder runs as a process of its own, so the test
// waits for the file it writes. Results that are known at once come back through two callbacks,
// one for errors and one for the exit. The remaining tests cover links in the copy's path and a
// missing installer.
std::string wait_for_file(const std::string& path) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (access(path.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A file that never appears gives an empty string, which cannot equal the expected arguments,
    // so the timeout shows as a failed comparison.
    return access(path.c_str(), F_OK) == 0 ? test_support::read_file(path) : std::string();
}

void copy_binary(const std::string& from, const std::string& to) {
    test_support::write_file(to, test_support::read_file(from));
    // The contents are copied without their mode, so the execute bits must be set before the
    // program can be started.
    chmod(to.c_str(), 0755);
}

mode_t permission_bits(const std::string& path) {
    struct stat info {};
    // lstat reports on a link itself, so a link left in place of the copy would not pass with its
    // target's mode.
    lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(launch_installer, starts_the_private_copy_with_seven_whole_arguments_then_exits) {
    test_support::temp_dir dir;
    // The folder names hold spaces on purpose: an argument split at a space would show as an extra
    // line in the record.
    const std::string install = dir / "Program Files/Corvane";
    const std::string copy = dir / "local/Update Installer/Corvane Update Installer";
    copy_binary(test_support::test_binary("argv_recorder"), install + "/patchrun");
    const std::string record = dir / "argv";
    // The started process inherits this variable and writes its arguments there. It is removed
    // again after the launch so that later tests do not see it.
    setenv("CORVANE_ARGV_RECORD", record.c_str(), 1);

    std::vector<std::string> errors;
    int exits = 0;
    launch_installer(
        "Corvane", install, "corvane", dir / "local/Update", "2079", copy,
        [&](const std::string& e) { errors.push_back(e); }, [&] { ++exits; });
    unsetenv("CORVANE_ARGV_RECORD");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(exits, 1);
    const std::string got = wait_for_file(record);
    // The first argument names the patchrun in the install folder although the private copy is
    // what was started. The test's own process id comes second.
    EXPECT_EQ(got, install + "/patchrun\n" + std::to_string(getpid()) + "\n2079\nCorvane\n" + install +
                       "\ncorvane\n" + dir / "local/Update" + "\n");
    EXPECT_EQ(permission_bits(dir / "local/Update Installer"), 0700u);
    // The source was 0755, so 0700 shows that the copy gets a mode of its own.
    EXPECT_EQ(permission_bits(copy), 0700u);
}

TEST(copy_installer, replaces_a_planted_link_without_touching_its_target) {
    test_support::temp_dir dir;
    test_support::write_file(dir / "patchrun", "installer");
    test_support::write_file(dir / "victim", "keep");
    // The folder starts as 0755 and must end as 0700: one that already exists is narrowed too.
    mkdir((dir / "private").c_str(), 0755);
    ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "private/copy").c_str()), 0);
    ASSERT_TRUE(copy_installer(dir / "patchrun", dir / "private/copy"));
    EXPECT_EQ(test_support::read_file(dir / "victim"), "keep");
    EXPECT_EQ(test_support::read_file(dir / "private/copy"), "installer");
    EXPECT_EQ(permission_bits(dir / "private"), 0700u);

    // A folder that is a link is not ours to write into.
    ASSERT_EQ(symlink((dir / "private").c_str(), (dir / "linked").c_str()), 0);
    EXPECT_FALSE(copy_installer(dir / "patchrun", dir / "linked/copy"));
    EXPECT_FALSE(copy_installer(dir / "missing", dir / "private/other"));
    // A source that cannot be read leaves no empty file behind at the destination.
    EXPECT_NE(access((dir / "private/other").c_str(), F_OK), 0);
}

TEST(launch_installer, a_missing_installer_starts_nothing_and_says_so) {
    test_support::temp_dir dir;
    // An earlier copy already lies at the destination. With no installer to copy, it must not
    // serve as a substitute: one error and no exit.
    test_support::write_file(dir / "copy-folder/Corvane Update Installer", "stale copy");
    std::vector<std::string> errors;
    int exits = 0;
    launch_installer(
        "Corvane", dir / "install", "corvane", dir / "update", "2079",
        dir / "copy-folder/Corvane Update Installer", [&](const std::string& e) { errors.push_back(e); },
        [&] { ++exits; });
    EXPECT_EQ(errors, std::vector<std::string>{"Unable to launch update installer"});
    EXPECT_EQ(exits, 0);
}

} // namespace
