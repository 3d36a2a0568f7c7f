// Discovery and opening on hand-made layouts: ".git" directories and files, core.worktree,
// GIT_DIR, commondir, and the object-format check.
#include "ostrel/layout/discovery.h"

#include "ostrel/io/posix_file_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using namespace ostrel;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// The four entries of a git directory's layout, and a config text.
void make_git_dir(const std::string& path, const std::string& config = "[core]\n") {
    // The files come first because mkdir makes only one level: write_file has to create the
    // missing parents, path included, before refs and objects can go in.
    write_file(path + "/config", config);
    write_file(path + "/HEAD", "ref: refs/heads/main\n");
    mkdir((path + "/refs").c_str(), 0755);
    mkdir((path + "/objects").c_str(), 0755);
}

// Restores an environment variable when the test ends.
struct scoped_environment {
    std::string name;
    std::string old_value;
    // Tells a variable that was unset from one set to the empty string; old_value is empty in both
    // cases.
    bool was_set;
    // A null value removes the variable for the lifetime of the object. The old value is copied
    // before the change, because setenv may invalidate the pointer that getenv returned.
    scoped_environment(const char* variable, const char* value) : name(variable) {
        const char* old = std::getenv(variable);
        was_set = old != nullptr;
        if (old)
            old_value = old;
        if (value)
            setenv(variable, value, 1);
        else
            unsetenv(variable);
    }
    // Runs also when a failed ASSERT leaves the test early, so later tests in the process see the
    // old environment.
    ~scoped_environment() {
        if (was_set)
            setenv(name.c_str(), old_value.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

} // namespace

TEST(discovery, finds_the_directory_holding_the_repository) {
    temp_dir dir;
    make_git_dir(dir / "repo/.git");
    write_file(dir / "repo/a/b/file", "");
    // The walk climbs from a/b to repo, and the trailing slash of the start path does not reach
    // the result.
    EXPECT_EQ(find_repository(dir / "repo/a/b/", false), dir / "repo");
    EXPECT_EQ(find_repository(dir / "repo", false), dir / "repo");
    // The start may be a file; the search goes on from its parents.
    EXPECT_EQ(find_repository(dir / "repo/a/b/file", false), dir / "repo");
    EXPECT_EQ(find_repository("", false), "");
    EXPECT_EQ(find_repository("no-slash-anywhere", false), "");
    // A ".git" file stops the walk whatever it holds.
    write_file(dir / "repo/a/.git", "not a pointer");
    // The nearest ".git" wins by being there, so the valid repository one level up is not
    // reported. Its content is judged only on opening, which then fails.
    EXPECT_EQ(find_repository(dir / "repo/a/b", false), dir / "repo/a");
    EXPECT_FALSE(open_repository(dir / "repo/a"));
}

TEST(discovery, git_dir_from_the_environment) {
    temp_dir dir;
    {
        // The value is returned without its trailing slash and without the layout having to exist
        // on disk. The inner block ends this override before the next one saves the variable.
        scoped_environment git_dir("GIT_DIR", "/some/where/.git/");
        EXPECT_EQ(find_repository(dir.path(), true), "/some/where/.git");
        // With the flag false the variable is ignored, and the walk up from the temporary folder
        // finds nothing.
        EXPECT_EQ(find_repository(dir.path(), false), "");
    }
    // An empty GIT_DIR counts as unset, so the search falls back to the walk.
    scoped_environment empty("GIT_DIR", "");
    EXPECT_EQ(find_repository(dir.path(), true), "");
}

TEST(discovery, opens_each_layout) {
    temp_dir dir;
    make_git_dir(dir / "plain/.git");
    auto plain = open_repository(dir / "plain/");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->git_dir, dir / "plain/.git");
    EXPECT_EQ(plain->work_tree, dir / "plain");
    EXPECT_FALSE(plain->work_tree_from_config);

    // A ".git" file with a relative path and CR LF.
    make_git_dir(dir / "modules/sub");
    // The path is relative to the folder holding the ".git" file: from work/sub, two levels up and
    // then modules/sub. Both the CR and the LF must go, or the folder name would end in a control
    // character.
    write_file(dir / "work/sub/.git", "gitdir: ../../modules/sub\r\n");
    auto pointed = open_repository(dir / "work/sub");
    ASSERT_TRUE(pointed);
    EXPECT_EQ(pointed->git_dir, dir / "modules/sub");
    EXPECT_EQ(pointed->work_tree, dir / "work/sub");
    EXPECT_FALSE(pointed->work_tree_from_config);
    write_file(dir / "work/dangling/.git", "gitdir: ../nothing-there\n");
    EXPECT_FALSE(open_repository(dir / "work/dangling"));

    // A ".git" directory without the layout is not a repository, even when the directory
    // itself has one.
    make_git_dir(dir / "odd", "[core]\n\tworktree = ../elsewhere\n");
    mkdir((dir / "odd/.git").c_str(), 0755);
    EXPECT_FALSE(open_repository(dir / "odd"));

    // A git directory that names its work tree opens; without the key it does not (bare).
    make_git_dir(dir / "detached.git", "[core]\n\tworktree = ../tree/\n");
    auto detached = open_repository(dir / "detached.git");
    ASSERT_TRUE(detached);
    EXPECT_EQ(detached->git_dir, dir / "detached.git");
    EXPECT_EQ(detached->work_tree, dir / "tree");
    EXPECT_TRUE(detached->work_tree_from_config);
    // Discovery returns the git directory, not the work tree it names; open_repository makes that
    // step.
    EXPECT_EQ(find_repository(dir / "detached.git", false), dir / "detached.git");
    make_git_dir(dir / "bare.git");
    EXPECT_FALSE(open_repository(dir / "bare.git"));

    // A ".git" directory whose config names a work tree.
    make_git_dir(dir / "configured/.git", "[core]\n\tworktree = /somewhere/else\n");
    // An absolute value replaces the folder that holds ".git" as the work tree.
    auto configured = open_repository(dir / "configured");
    ASSERT_TRUE(configured);
    EXPECT_EQ(configured->work_tree, "/somewhere/else");
    EXPECT_TRUE(configured->work_tree_from_config);

    EXPECT_FALSE(open_repository(dir / "missing"));
}

TEST(discovery, git_dir_layout_needs_all_four_entries) {
    temp_dir dir;
    make_git_dir(dir / "good");
    EXPECT_TRUE(is_git_dir(dir / "good"));
    for (const char* entry : {"config", "HEAD"}) {
        const std::string path = dir / (std::string("bad-") + entry);
        make_git_dir(path);
        // The file has to go first, because mkdir fails on a name already taken. The entry then
        // exists with the wrong type, which shows that presence alone is not enough for config and
        // HEAD.
        unlink((path + "/" + entry).c_str());
        mkdir((path + "/" + entry).c_str(), 0755);
        EXPECT_FALSE(is_git_dir(path)) << entry << " as a directory";
    }
    make_git_dir(dir / "no-objects");
    // rmdir works only because make_git_dir leaves objects empty.
    rmdir((dir / "no-objects/objects").c_str());
    EXPECT_FALSE(is_git_dir(dir / "no-objects"));
}

TEST(discovery, common_directory_of_linked_worktrees) {
    temp_dir dir;
    posix_file_system fs;
    struct common_case {
        std::string content;
        std::string expected;
    };
    // Two levels up from worktrees/w is main/.git. The explicit length 7 keeps the two zero bytes
    // after the five characters of "../.."; a plain literal would stop at the first zero. The last
    // case is absolute, and its "./x/.." is removed as text, since no folder x exists.
    const common_case cases[] = {
        {"../..\n", dir / "main/.git"},
        {"../..\r\n", dir / "main/.git"},
        {std::string("../..\0\0", 7), dir / "main/.git"},
        {dir / "main/.git/./x/..", dir / "main/.git"},
    };
    for (const common_case& c : cases) {
        write_file(dir / "main/.git/worktrees/w/commondir", c.content);
        EXPECT_EQ(read_common_dir(fs, dir / "main/.git/worktrees/w"), c.expected);
    }
    // With no commondir file, the git directory is its own common directory.
    EXPECT_EQ(read_common_dir(fs, dir / "main/.git"), dir / "main/.git");
}

TEST(discovery, refuses_object_formats_other_than_sha1) {
    temp_dir dir;
    posix_file_system fs;
    struct format_case {
        const char* config;
        bool accepted;
    };
    // A missing key means SHA-1, and the value is compared without regard to case.
    for (const format_case& c :
         {format_case{"[core]\n", true}, format_case{"[extensions]\n\tobjectFormat = sha1\n", true},
          format_case{"[extensions]\n\tobjectFormat = SHA1\n", true},
          format_case{"[extensions]\n\tobjectFormat = sha256\n", false}}) {
        write_file(dir / "config", c.config);
        EXPECT_EQ(check_object_format(fs, dir.path()).ok(), c.accepted) << c.config;
    }
}
