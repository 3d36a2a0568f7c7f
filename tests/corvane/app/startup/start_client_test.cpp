// The start-up sequence run in this process up to the main loop: the folders, the instance pipe,
// the start-up log, the raster renderer plugged into window painting and the installer copy an update
// left.
#include "corvane/app/entry/app_main.h"

#include "core/fs/file.h"
#include "corvane/app/self_update/installer_handoff.h"
#include "corvane/app_core/command_line/command_line.h"
#include "corvane/app_core/pipe/instance_client.h"
#include "corvane/folders/data_folders.h"
#include "platform/px_paint_hooks.h"
#include "platform/px_platform.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(start_client, reaches_the_loop_as_primary_with_the_raster_renderer_installed) {
    test_support::temp_dir home;
    const std::string runtime = home / "run";
    mkdir(runtime.c_str(), 0700);
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("CORVANE_PLATFORM", "headless", 1);
    ASSERT_EQ(px_get_paint_hooks().create_raster_context, nullptr);

    // The installer's copy a finished update left behind (the folder name depends on whether
    // this is a development build).
    const std::string copies[] = {home / "cache/Corvane/Update Installer/Corvane Update Installer",
                                  home /
                                      "cache/Corvane Development/Update Installer/Corvane Update Installer"};
    for (const std::string& copy : copies)
        test_support::write_file(copy, "old copy");

    test_support::log_capture log;
    char program[] = "corvane";
    char post_update[] = "--post_update";
    char* argv[] = {program, post_update, nullptr};
    command_line line;
    const startup_outcome outcome = start_client(2, argv, line);
    EXPECT_FALSE(outcome.finished) << outcome.exit_code;
    EXPECT_NE(access(installer_copy_path("Corvane").c_str(), F_OK), 0) << "--post_update removes the copy";
    EXPECT_NE(access(copies[0].c_str(), F_OK) == 0, access(copies[1].c_str(), F_OK) == 0) << "and only that";

    EXPECT_NE(px_get_paint_hooks().create_raster_context, nullptr);
    EXPECT_TRUE(log.contains("startup, version: 2079 linux x64"));
    const data_folders& folders = data_directories();
    EXPECT_TRUE(log.contains("packages path: " + folders.packages_directory));
    EXPECT_TRUE(log.contains("state path: " + folders.state_directory));
    EXPECT_TRUE(is_directory(folders.state_directory.c_str()));
    EXPECT_EQ(folders.data_directory.compare(0, home.path().size(), home.path()), 0);
    // The instance pipe is taken: a later start of the same data folder would forward to it.
    result<ipc_connection> later = connect_to_named(single_instance_name());
    EXPECT_TRUE(later.ok());
    px_shutdown();
}

} // namespace
