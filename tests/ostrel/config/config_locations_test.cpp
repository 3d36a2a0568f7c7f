// Where the system and user config files are looked for, following the environment as git does.
#include "ostrel/config/config_locations.h"

#include "core/fs/path.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ostrel;

namespace {

// Null removes the variable, while "" sets it to an empty value. The cases below need both, since
// unset and empty are separate inputs.
void set_or_unset(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

} // namespace

// The test changes the environment of the whole process, so it saves the five variables first and
// puts them back at the end.
TEST(config_locations, follow_the_environment) {
    const char* names[] = {"GIT_CONFIG_SYSTEM", "GIT_CONFIG_NOSYSTEM", "GIT_CONFIG_GLOBAL", "XDG_CONFIG_HOME",
                           "HOME"};
    // The flag tells an unset variable from an empty one. The value is copied because a later
    // setenv may invalidate the pointer from getenv.
    std::vector<std::pair<std::string, bool>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved.emplace_back(value ? value : "", value != nullptr);
    }
    // The home directory is looked up once per process: the cases keep HOME as it is.
    const std::string home = home_directory();
    // This is the one check that can leave the test early, and it stands before the first change.
    // Later checks are EXPECTs, so the restoring loop at the end is reached even when a case
    // fails.
    ASSERT_FALSE(home.empty());
    set_or_unset("HOME", home.c_str());
    // A null field leaves that variable unset. The expected files are listed in the order they
    // must be returned.
    struct environment_case {
        const char* system;
        const char* nosystem;
        const char* global;
        const char* xdg;
        std::vector<std::pair<std::string, config_level>> expected;
    };
    // A given global file replaces both the xdg and the home file, as the third case shows. Empty
    // global and xdg values count as unset, "false" keeps the system file, and the slash ending
    // "/xdg/" is not doubled.
    const environment_case cases[] = {
        {nullptr,
         nullptr,
         nullptr,
         nullptr,
         {{"/etc/gitconfig", config_level::system},
          {home + "/.config/git/config", config_level::xdg},
          {home + "/.gitconfig", config_level::global}}},
        {"/cfg/sys",
         nullptr,
         nullptr,
         "/xdg/",
         {{"/cfg/sys", config_level::system},
          {"/xdg/git/config", config_level::xdg},
          {home + "/.gitconfig", config_level::global}}},
        {"", "1", "/cfg/global", nullptr, {{"/cfg/global", config_level::global}}},
        {nullptr,
         "false",
         "",
         "",
         {{"/etc/gitconfig", config_level::system},
          {home + "/.config/git/config", config_level::xdg},
          {home + "/.gitconfig", config_level::global}}},
        {nullptr,
         "yes",
         nullptr,
         "/x",
         {{"/x/git/config", config_level::xdg}, {home + "/.gitconfig", config_level::global}}},
    };
    for (const environment_case& c : cases) {
        set_or_unset("GIT_CONFIG_SYSTEM", c.system);
        set_or_unset("GIT_CONFIG_NOSYSTEM", c.nosystem);
        set_or_unset("GIT_CONFIG_GLOBAL", c.global);
        set_or_unset("XDG_CONFIG_HOME", c.xdg);
        const auto files = system_config_paths("/usr/bin/git");
        std::vector<std::pair<std::string, config_level>> got;
        for (const config_file& file : files)
            got.emplace_back(file.path, file.level);
        EXPECT_EQ(got, c.expected) << "system " << (c.system ? c.system : "-") << " nosystem "
                                   << (c.nosystem ? c.nosystem : "-") << " global "
                                   << (c.global ? c.global : "-");
    }

    // Unlike the home directory looked up above, xdg_config_dir follows HOME as it is at the call.
    set_or_unset("XDG_CONFIG_HOME", "");
    set_or_unset("HOME", "/home/u/");
    EXPECT_EQ(xdg_config_dir(), "/home/u/.config/git");
    set_or_unset("XDG_CONFIG_HOME", "/x");
    EXPECT_EQ(xdg_config_dir(), "/x/git");
    set_or_unset("XDG_CONFIG_HOME", nullptr);
    // With neither variable set the answer is empty, not a path that starts at the root.
    set_or_unset("HOME", nullptr);
    EXPECT_EQ(xdg_config_dir(), "");
    set_or_unset("GIT_CONFIG_GLOBAL", nullptr);
    EXPECT_EQ(read_env_path("GIT_CONFIG_GLOBAL"), "");
    // HOME is unset by now, yet the tilde still expands, to the home directory looked up at the
    // start.
    set_or_unset("GIT_CONFIG_GLOBAL", "~/g");
    EXPECT_EQ(read_env_path("GIT_CONFIG_GLOBAL"), home + "/g");

    // saved runs parallel to names, so one index serves both.
    for (size_t i = 0; i < saved.size(); ++i)
        set_or_unset(names[i], saved[i].second ? saved[i].first.c_str() : nullptr);
}
