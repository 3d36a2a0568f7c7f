/*
 * Checks how the program's data, cache and package folders are chosen, created and emptied at
 * startup. Most tests describe a machine in an environment record rooted in a temporary directory,
 * settle the folders from it, and compare the returned paths with what is on disk. Several settle
 * more than once, because a later start has to clean up or preserve what an earlier one left. The
 * last test goes through the real process environment and the folders kept for the whole process,
 * so it redirects the XDG variables first.
 */
#include "corvane/folders/data_folders.h"

#include "core/fs/file.h"
#include "core/fs/path.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test_support::temp_dir;

// Sets an environment variable for one test and puts back what was there.
class scoped_variable {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; string literals
    // do.
    scoped_variable(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        // Remembers whether the variable existed at all, since an unset variable and one set to an
        // empty value must be restored differently. The old value is copied before setenv, which
        // may invalidate the pointer that getenv returned.
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~scoped_variable() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

class data_folders_test : public ::testing::Test {
protected:
    // Sets only the home and the program's path, so the XDG values are empty and the defaults
    // under home apply unless a test fills them in.
    data_folders_test() {
        environment.home = dir / "home";
        environment.executable_file = dir / "app/corvane";
        create_directories(dir / "home");
        create_directories(dir / "app");
    }

    // The safe-mode flag goes in as the request and comes out as the decision, which safe_out
    // hands to the test. A failed result is reported but does not stop the test; empty folders are
    // returned so that value() is not called on an error.
    data_folders settle(bool safe = false, bool safe_by_key = false, bool* safe_out = nullptr) {
        bool safe_mode = safe;
        result<data_folders> folders = settle_data_folders(environment, "Corvane", safe_by_key, &safe_mode);
        EXPECT_TRUE(folders.ok());
        if (safe_out)
            *safe_out = safe_mode;
        return folders.ok() ? folders.value() : data_folders{};
    }

    // access follows links, so a link counts as existing only while its target does.
    static bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

    temp_dir dir;
    data_folder_environment environment;
};

TEST_F(data_folders_test, normal_start_creates_private_folders_under_the_xdg_defaults) {
    const data_folders folders = settle();
    EXPECT_EQ(folders.data_directory, dir / "home/.config/Corvane");
    EXPECT_EQ(folders.local_data_directory, dir / "home/.cache/Corvane");
    EXPECT_EQ(folders.executable_directory, dir / "app");
    EXPECT_FALSE(folders.development_build);
    EXPECT_EQ(folders.shipped_packages_directory, dir / "app/Packages");
    EXPECT_EQ(folders.packages_directory, folders.data_directory + "/Packages");
    EXPECT_EQ(folders.state_directory, folders.data_directory + "/Local");
    EXPECT_EQ(folders.cache_directory, folders.local_data_directory + "/Cache");
    for (const std::string& path :
         {folders.data_directory, folders.packages_directory + "/User", folders.state_directory,
          folders.data_directory + "/Installed Packages", folders.cache_directory + "/Default"}) {
        // The mask keeps just the permission bits. Exactly 0700 means that the owner has full
        // access and group and others have none, for the nested folders as well as the top one.
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0) << path;
        EXPECT_EQ(status.st_mode & 0777, 0700u) << path;
    }
}

TEST_F(data_folders_test, absolute_xdg_values_win_and_relative_ones_are_ignored) {
    environment.config_home = dir / "config";
    environment.cache_home = dir / "cache";
    data_folders folders = settle();
    EXPECT_EQ(folders.data_directory, dir / "config/Corvane");
    EXPECT_EQ(folders.local_data_directory, dir / "cache/Corvane");

    // A relative value is already dropped when the process environment is read, so the record
    // carries an empty string and settling falls back to the default under home.
    const scoped_variable config("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(data_folder_environment_from_process().config_home, "");
}

// An empty home must not be joined into a path such as /.config/Corvane, so the lookup answers an
// empty string and settling fails. A relative home fails likewise, as its meaning would depend on
// the working directory. The second call also shows that the safe-mode pointer may be null when an
// error is returned.
TEST_F(data_folders_test, no_home_is_an_error_and_nothing_lands_at_the_root) {
    environment.home.clear();
    bool safe_mode = true;
    result<data_folders> folders = settle_data_folders(environment, "Corvane", false, &safe_mode);
    ASSERT_FALSE(folders.ok());
    EXPECT_EQ(folders.error().kind, error_kind::not_found);
    EXPECT_EQ(app_data_directory(environment, "Corvane", false), "");
    environment.home = "relative/home";
    EXPECT_FALSE(settle_data_folders(environment, "Corvane", false, nullptr).ok());
}

// The first safe start only creates the folders; files are then planted in each of them and the
// second start has to remove them. The skeleton, such as User and Cache/Default, is back
// afterwards, while the extra package folder P is gone. The settings file written under the normal
// folders shows that the emptying stays within the safe-mode ones.
TEST_F(data_folders_test, safe_mode_empties_its_own_folders_at_every_start_and_keeps_the_normal_ones) {
    const data_folders normal = settle();
    test_support::write_file(normal.packages_directory + "/User/Preferences.velvane-settings", "{}");

    bool safe = false;
    data_folders folders = settle(true, false, &safe);
    EXPECT_TRUE(safe);
    EXPECT_EQ(folders.data_directory, dir / "home/.config/Corvane (Safe Mode)");
    EXPECT_EQ(folders.local_data_directory, dir / "home/.cache/Corvane (Safe Mode)");
    for (const std::string& path :
         {folders.packages_directory + "/User/a", folders.packages_directory + "/P/b",
          folders.state_directory + "/Session", folders.data_directory + "/Installed Packages/x",
          folders.cache_directory + "/Default/Startup.cache"})
        test_support::write_file(path, "x");

    folders = settle(true, false, &safe);
    EXPECT_TRUE(safe);
    EXPECT_FALSE(exists(folders.packages_directory + "/P"));
    EXPECT_FALSE(exists(folders.packages_directory + "/User/a"));
    EXPECT_TRUE(is_directory((folders.packages_directory + "/User").c_str()));
    EXPECT_FALSE(exists(folders.state_directory + "/Session"));
    EXPECT_FALSE(exists(folders.data_directory + "/Installed Packages/x"));
    EXPECT_FALSE(exists(folders.cache_directory + "/Default/Startup.cache"));
    EXPECT_TRUE(is_directory((folders.cache_directory + "/Default").c_str()));
    EXPECT_TRUE(exists(normal.packages_directory + "/User/Preferences.velvane-settings"));
}

// The marker is looked up in the normal data folder, so that folder is settled first. It overrides
// a request only when safe_by_key is set: the first start is turned back to normal, while the
// second, asked for by other means, still gets the safe-mode folders.
TEST_F(data_folders_test, the_marker_file_turns_off_safe_mode_asked_for_by_keys_only) {
    const data_folders normal = settle();
    test_support::write_file(normal.data_directory + "/.Disable Safe Mode Shortcut", "");

    bool safe = false;
    data_folders folders = settle(true, true, &safe);
    EXPECT_FALSE(safe);
    EXPECT_EQ(folders.data_directory, normal.data_directory);
    EXPECT_EQ(folders.local_data_directory, normal.local_data_directory);

    folders = settle(true, false, &safe);
    EXPECT_TRUE(safe);
    EXPECT_EQ(folders.data_directory, normal.data_directory + " (Safe Mode)");

    // The console launcher passes its flag as safe_by_key with no safe mode: normal folders.
    result<data_folders> launcher = settle_data_folders(environment, "Corvane", true, nullptr);
    ASSERT_TRUE(launcher.ok());
    EXPECT_EQ(launcher.value().data_directory, normal.data_directory);
}

// The mere presence of a Data folder next to the program switches data and cache to it, and
// nothing is created under home. Safe mode uses a sibling folder with the suffix, so the normal
// Data folder and its cache are left in place.
TEST_F(data_folders_test, a_data_folder_beside_the_program_makes_the_installation_portable) {
    create_directories(dir / "app/Data");
    data_folders folders = settle();
    EXPECT_EQ(folders.data_directory, dir / "app/Data");
    EXPECT_EQ(folders.local_data_directory, dir / "app/Data");
    EXPECT_EQ(folders.cache_directory, dir / "app/Data/Cache");
    // Both cache paths are one: nothing is taken for an old cache.
    EXPECT_TRUE(is_directory((dir / "app/Data/Cache/Default").c_str()));
    EXPECT_FALSE(exists(dir / "home/.config"));

    bool safe = false;
    folders = settle(true, false, &safe);
    EXPECT_TRUE(safe);
    EXPECT_EQ(folders.data_directory, dir / "app/Data (Safe Mode)");
    EXPECT_EQ(folders.local_data_directory, dir / "app/Data (Safe Mode)");
    EXPECT_TRUE(is_directory((dir / "app/Data/Cache").c_str()));
}

// The paths are just strings; the test creates none of these programs. The source tree is the
// folder above build, found with or without a configuration folder such as release before bin, and
// with the program deeper below bin. The name bin must match a whole path component, so
// build/binary is an ordinary installation. Development builds get their own data folder name and
// so do not share the installed program's settings.
TEST_F(data_folders_test, development_builds_take_packages_from_the_source_tree) {
    struct case_row {
        const char* executable;
        bool development;
        const char* shipped;
    };
    const case_row rows[] = {
        {"/src/corvane/build/bin/corvane", true, "/src/corvane/res"},
        {"/src/corvane/build/release/bin/corvane", true, "/src/corvane/res"},
        {"/src/corvane/build/bin/tools/corvcmd", true, "/src/corvane/res"},
        {"/src/corvane/build/binary/corvane", false, "/src/corvane/build/binary/Packages"},
        {"/opt/corvane/corvane", false, "/opt/corvane/Packages"},
    };
    for (const case_row& row : rows) {
        environment.executable_file = row.executable;
        const data_folders folders = settle();
        EXPECT_EQ(folders.development_build, row.development) << row.executable;
        EXPECT_EQ(folders.shipped_packages_directory, row.shipped) << row.executable;
        EXPECT_EQ(folders.data_directory,
                  dir / (row.development ? "home/.config/Corvane Development" : "home/.config/Corvane"))
            << row.executable;
    }
}

// The current cache lies under .cache, so a Cache folder inside the data folder is a leftover from
// the old layout. Both leftovers are planted before the first start.
TEST_F(data_folders_test, old_cache_and_index_folders_in_the_data_folder_are_deleted_once) {
    test_support::write_file(dir / "home/.config/Corvane/Cache/Default/Startup.cache", "old");
    test_support::write_file(dir / "home/.config/Corvane/Index/x", "old");
    test_support::log_capture log;
    const data_folders folders = settle();
    EXPECT_FALSE(exists(folders.data_directory + "/Cache"));
    EXPECT_FALSE(exists(folders.data_directory + "/Index"));
    EXPECT_TRUE(log.contains("Deleting old cache path: " + folders.data_directory + "/Cache"));
    EXPECT_TRUE(log.contains("Deleting old index path: " + folders.data_directory + "/Index"));

    // Started after the first run, so it counts only the second run's messages. None are expected:
    // the old folders are gone and a normal start does not create them again.
    test_support::log_capture second;
    settle();
    EXPECT_EQ(second.count_starting_with("Deleting old"), 0);
}

TEST_F(data_folders_test, emptying_removes_links_and_never_their_targets) {
    test_support::write_file(dir / "outside/keep.txt", "precious");
    test_support::write_file(dir / "outside/tree/inner.txt", "precious");
    // A first start creates the folders and tells where they are, so links can be planted in them
    // before the start under test.
    const data_folders safe_once = settle(true);
    ASSERT_EQ(symlink((dir / "outside").c_str(), (safe_once.state_directory + "/linked").c_str()), 0);
    // A safe-mode folder that is itself a link.
    delete_directory_tree(safe_once.packages_directory);
    // symlink fails if the path exists, which is why the real packages folder is deleted first.
    ASSERT_EQ(symlink((dir / "outside/tree").c_str(), safe_once.packages_directory.c_str()), 0);
    // An old cache folder that is a link.
    create_directories(dir / "home/.config/Corvane (Safe Mode)");
    ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "home/.config/Corvane (Safe Mode)/Cache").c_str()),
              0);

    const data_folders folders = settle(true);
    // The outside folder still exists, so a link left behind would count as existing here; a false
    // answer means that the link itself was removed.
    EXPECT_FALSE(exists(folders.state_directory + "/linked"));
    EXPECT_TRUE(is_directory(folders.packages_directory.c_str()));
    // The packages path is a directory again, and the missing inner.txt shows that it no longer
    // leads into the outside tree.
    EXPECT_FALSE(exists(folders.packages_directory + "/inner.txt"));
    EXPECT_FALSE(exists(folders.data_directory + "/Cache"));
    EXPECT_EQ(test_support::read_file(dir / "outside/keep.txt"), "precious");
    EXPECT_EQ(test_support::read_file(dir / "outside/tree/inner.txt"), "precious");
}

TEST_F(data_folders_test, resolved_folders_are_kept_for_the_process) {
    // Both variables must be set before the folders are resolved, since this call reads the
    // process environment instead of the fixture's record. Afterwards the process keeps the
    // resolved paths even though the variables are put back.
    const scoped_variable config("XDG_CONFIG_HOME", dir / "config");
    const scoped_variable cache("XDG_CACHE_HOME", dir / "cache");
    ASSERT_TRUE(resolve_data_directories("Corvane Test", false, nullptr).ok());
    const data_folders& folders = data_directories();
    EXPECT_EQ(folders.executable_file, executable_path());
    // The real path of the test program decides whether this counts as a development build, so the
    // expected name follows the reported flag and the test holds in either place.
    const std::string name = folders.development_build ? "Corvane Test Development" : "Corvane Test";
    EXPECT_EQ(folders.data_directory, dir / ("config/" + name));
    EXPECT_EQ(folders.cache_directory, dir / ("cache/" + name + "/Cache"));
}

} // namespace
