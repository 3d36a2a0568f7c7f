// Ignore rules against `git check-ignore --no-index`: nested files, negation, "**",
// directory-only patterns, info/exclude, core.excludesFile and the XDG default.
#include "support/git_fixture.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

// Asks the probe and git about the same paths under the same environment and compares their output
// as whole strings, so a difference in order or spelling fails as well. Only the probe's exit code
// is checked: git check-ignore exits with 1 when none of the paths is ignored, which is a valid
// answer here.
void expect_ignores_match(const std::string& dir, const std::vector<std::string>& paths,
                          const std::vector<std::string>& environment = {}) {
    std::vector<std::string> probe_arguments = {"check-ignore", dir, "--"};
    probe_arguments.insert(probe_arguments.end(), paths.begin(), paths.end());
    const command_output probe = repo_probe(probe_arguments, environment);
    EXPECT_EQ(probe.exit_code, 0) << probe.err;
    // With --no-index git judges a path by the rules alone, even if the path is tracked.
    std::vector<std::string> git_arguments = {"check-ignore", "--no-index", "--"};
    git_arguments.insert(git_arguments.end(), paths.begin(), paths.end());
    const command_output expected = git_with_environment(dir, git_arguments, environment);
    EXPECT_EQ(probe.out, expected.out) << expected.err;
}

// Near misses stand beside the matches: "src/build.c" beside "src/build", "trailing" beside
// "trailing " with its space. "globally-ignored" and "star*" match no rule of make_ignore_tree;
// they are there for the global files test.
const std::vector<std::string> tree_paths = {"a.log",
                                             "keep.log",
                                             "sub/keep.log",
                                             "sub/x.log",
                                             "x/keep.log",
                                             "build",
                                             "build/out.o",
                                             "src/build",
                                             "src/build/x",
                                             "src/build.c",
                                             "doc/a.txt",
                                             "doc/x/a.txt",
                                             "deep/a/b/c.tmp",
                                             "c.tmp",
                                             "cache/",
                                             "cache/f",
                                             "notes/readme",
                                             "notes/keep/me",
                                             "#hash",
                                             "trailing ",
                                             "trailing",
                                             "Upper.TXT",
                                             "upper.txt",
                                             "sub",
                                             "sub/inner/only-here",
                                             "only-here",
                                             "sub/anchored",
                                             "anchored",
                                             "sub/deep/anchored",
                                             "excluded-by-info",
                                             "globally-ignored",
                                             "x/globally-ignored",
                                             "q?",
                                             "star*"};

// Writes the rules and the directories that tree_paths is checked against. The doubled backslashes
// reach the file as single ones, and git needs them: a bare "#hash" would be a comment, an
// unescaped trailing space would be stripped, and a bare "q?" would match any one character after
// the q.
void make_ignore_tree(const git_repository& repo) {
    repo.write(".gitignore", "*.log\n"
                             "build/\n"
                             "doc/*.txt\n"
                             "**/*.tmp\n"
                             "cache\n"
                             "notes/**\n"
                             "!notes/keep/\n"
                             "\\#hash\n"
                             "trailing\\ \n"
                             "*.TXT\n"
                             "/anchored\n"
                             "q\\?\n");
    // The negation lifts the root's "*.log" for "sub/keep.log" but leaves "x/keep.log" ignored.
    // Anchored here and in the root, "/anchored" covers "anchored" and "sub/anchored" but not
    // "sub/deep/anchored".
    repo.write("sub/.gitignore", "!keep.log\n/anchored\n");
    // The carriage return must not become part of the pattern, or "sub/inner/only-here" would not
    // match.
    repo.write("sub/inner/.gitignore", "only-here\r\n");
    repo.write(".git/info/exclude", "excluded-by-info\n");
    // A pattern such as "build/" matches directories only, so these must exist on disk; the empty
    // .keep files bring them into being.
    for (const char* directory :
         {"build", "src/build", "cache", "notes/keep", "deep/a/b", "sub/deep", "doc/x"})
        repo.write(std::string(directory) + "/.keep", "");
}

} // namespace

TEST(probe_ignore, nested_files_negation_and_directories) {
    git_repository repo;
    make_ignore_tree(repo);
    expect_ignores_match(repo.path(), tree_paths);
}

TEST(probe_ignore, paths_given_from_a_subdirectory) {
    git_repository repo;
    make_ignore_tree(repo);
    // Names are taken relative to "sub", so "keep.log" meets the negation in that folder's own
    // file, and "../a.log" climbs back to the root's rules.
    expect_ignores_match(repo / "sub",
                         {"keep.log", "x.log", "anchored", "../a.log", "inner/only-here", "../build/x"});
}

TEST(probe_ignore, global_files) {
    git_repository repo;
    make_ignore_tree(repo);
    const std::string home = repo.folder() / "home";
    // core.excludesFile relative to the work tree, from the home directory, and the XDG default.
    repo.write("ignores.txt", "globally-ignored\n");
    write_file(home + "/personal", "star\\*\n");
    write_file(home + "/.config/git/ignore", "*.TXT\nc.tmp\n!c.tmp\n");
    const std::string global = home + "/global.config";

    write_file(global, "[core]\n\texcludesFile = ignores.txt\n");
    expect_ignores_match(repo.path(), tree_paths, {"GIT_CONFIG_GLOBAL=" + global, "HOME=" + home});
    write_file(global, "[core]\n\texcludesFile = ~/personal\n");
    expect_ignores_match(repo.path(), tree_paths, {"GIT_CONFIG_GLOBAL=" + global, "HOME=" + home});
    // Overwriting the config removes excludesFile, which would otherwise keep the default location
    // from being used. With XDG_CONFIG_HOME empty, that default is .config/git/ignore under HOME.
    write_file(global, "[user]\n\tname = n\n");
    expect_ignores_match(repo.path(), tree_paths,
                         {"GIT_CONFIG_GLOBAL=" + global, "HOME=" + home, "XDG_CONFIG_HOME="});
    // HOME leads nowhere here, so the default file can be reached only through XDG_CONFIG_HOME.
    expect_ignores_match(
        repo.path(), tree_paths,
        {"GIT_CONFIG_GLOBAL=" + global, "HOME=/nowhere", "XDG_CONFIG_HOME=" + home + "/.config"});
}

TEST(probe_ignore, ignore_case) {
    git_repository repo;
    // Both patterns differ in case from the directory "build" and from "a.log", so they match
    // those only when core.ignorecase is honoured.
    repo.write(".gitignore", "Build/\n*.LOG\n");
    repo.write("build/.keep", "");
    repo.git({"config", "core.ignorecase", "true"});
    expect_ignores_match(repo.path(), {"build", "build/x", "BUILD", "a.log", "A.Log", "other"});
}
