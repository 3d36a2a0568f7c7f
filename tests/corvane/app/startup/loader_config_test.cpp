// The loader's record: the development packages, the sibling editor's data folder (newest name
// first, never in safe mode) and the ignored package.
#include "corvane/app/startup/loader_config.h"

#include "corvane/folders/data_folders.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Calls make_loader_config several times on one folders record, changing one input between calls
// so that a changed field can be traced to it. The folder paths are only compared as text, while
// the sibling lookup needs real directories under the temporary config home. Directories stay in
// place for the later calls, so their order matters.
TEST(loader_config, takes_the_folders_and_looks_for_the_sibling_editor) {
    test_support::temp_dir home;
    data_folder_environment environment;
    environment.home = home.path();
    environment.config_home = home / "config";
    // mkdir makes a single level, so without this folder the sibling folders below could not be
    // created.
    mkdir(environment.config_home.c_str(), 0700);
    data_folders folders;
    folders.shipped_packages_directory = "/opt/corvane/Packages";
    folders.data_directory = "/d";
    folders.packages_directory = "/d/Packages";
    folders.cache_directory = "/c/Cache";

    loader_config config = make_loader_config(folders, environment, false);
    EXPECT_EQ(config.io_threads, 2);
    EXPECT_EQ(config.shipped_packages_path, "/opt/corvane/Packages");
    EXPECT_EQ(config.data_path, "/d");
    EXPECT_EQ(config.user_packages_path, "/d/Packages");
    EXPECT_EQ(config.cache_path, "/c/Cache");
    EXPECT_EQ(config.development_packages_path, "");
    EXPECT_EQ(config.sibling_data_path, "");
    EXPECT_EQ(config.default_ignored_packages, std::vector<std::string>{"Antiqua"});

    folders.development_build = true;
    // The expected path lies beside the shipped packages: /opt/corvane/Packages has the parent
    // /opt/corvane, which gives /opt/corvane/corvane.
    EXPECT_EQ(make_loader_config(folders, environment, false).development_packages_path,
              "/opt/corvane/corvane");

    const std::string older = environment.config_home + "/Quillon 3";
    const std::string newer = environment.config_home + "/Quillon";
    // Made alone first, to show that the older name is found when the newer is absent.
    mkdir(older.c_str(), 0700);
    EXPECT_EQ(make_loader_config(folders, environment, false).sibling_data_path, older);
    mkdir(newer.c_str(), 0700);
    EXPECT_EQ(make_loader_config(folders, environment, false).sibling_data_path, newer);
    // Both folders still exist, so the empty path comes from the flag alone.
    EXPECT_EQ(make_loader_config(folders, environment, true).sibling_data_path, "");
}

} // namespace
