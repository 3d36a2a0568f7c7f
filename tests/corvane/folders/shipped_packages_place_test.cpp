// Where the shipped packages lie beside the programs: linked into the build's program folder, and
// installed into the program folder in which an installed program's start-up looks for them.
#include "corvane/folders/data_folders.h"

#include "core/fs/file.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

TEST(shipped_packages_place, the_build_links_the_packages_beside_its_programs) {
    const std::string linked = std::string(CORVANE_BIN_DIR) + "/Packages";
    EXPECT_EQ(resolved(linked), resolved(CORVANE_SOURCE_DIR "/res"));
    EXPECT_TRUE(is_file((linked + "/Default/Preferences.velvane-settings").c_str()));
}

TEST(shipped_packages_place, an_installed_program_finds_the_installed_packages_beside_it) {
    if (!test_support::on_path("cmake"))
        GTEST_SKIP() << "needs cmake";
    test_support::temp_dir prefix;
    const test_support::command_output installed =
        test_support::run_command({"cmake", "--install", std::string(CORVANE_BIN_DIR) + "/..", "--prefix",
                                   prefix.path(), "--component", "packages"});
    ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;

    // The program as installed into the default program folder, started through its bin/ link:
    // the start-up sees the link's target.
    test_support::temp_dir home;
    data_folder_environment environment;
    environment.home = home.path();
    environment.executable_file = prefix.path() + "/lib/corvane/corvane";
    result<data_folders> folders = settle_data_folders(environment, "Corvane", false, nullptr);
    ASSERT_TRUE(folders.ok());
    EXPECT_FALSE(folders.value().development_build);
    const std::string shipped = folders.value().shipped_packages_directory;
    EXPECT_EQ(shipped, prefix.path() + "/lib/corvane/Packages");
    for (const char* file :
         {"Default/Preferences.velvane-settings", "Default/Base File.velvane-settings",
          "Theme - Corvane/Corvane.velvane-theme", "Theme - Corvane/Corvane Dark.velvane-theme",
          "Theme - Corvane/icons/back.png", "Duduz - Uvozuzu/common/rounded_fill.png"})
        EXPECT_TRUE(is_file((shipped + "/" + file).c_str())) << file;
}

} // namespace
