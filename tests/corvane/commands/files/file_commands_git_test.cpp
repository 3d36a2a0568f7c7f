// The file and bulk commands against repositories git made: each command's record, run through
// the repository source after any confirmation, leaves `git status --porcelain` as expected, and
// files named like patterns are touched alone.
#include "../support/git_page.h"

#include <gtest/gtest.h>

namespace {

using commands_test::git_page;
using commands_test::json;
using test_support::git_repository;

// Committed: "*.c", "x.c", "y*.o" and "yz.o". Then "*.c" and "x.c" changed, "x.c" staged and
// changed again, "y*.o" and "yz.o" removed from the index, and "new" untracked.
void pattern_files(const git_repository& repository) {
    repository.write("*.c", "star\n");
    repository.write("x.c", "x\n");
    repository.write("y*.o", "y\n");
    repository.write("yz.o", "yz\n");
    repository.commit_all("first");
    repository.write("*.c", "changed\n");
    repository.write("x.c", "changed\n");
    repository.git({"add", "--", "x.c"});
    repository.write("x.c", "changed again\n");
    repository.git({"rm", "-q", "--cached", "--", "y*.o", "yz.o"});
    repository.write("new", "new\n");
}

const char* const pattern_status = " M *.c\nMM x.c\nD  y*.o\nD  yz.o\n?? new\n?? y*.o\n?? yz.o\n";

struct file_case {
    const char* name;
    const char* path;
    const char* status;
};

class file_commands_in_git : public ::testing::TestWithParam<file_case> {};

TEST_P(file_commands_in_git, touch_only_the_named_file) {
    git_repository repository;
    pattern_files(repository);
    git_page f(repository);
    ASSERT_EQ(f.repository_status(), pattern_status);
    EXPECT_EQ(f.run_ok(GetParam().name, json(R"({"path": "$path"})"), {{"path", GetParam().path}}),
              GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    commands, file_commands_in_git,
    ::testing::Values(
        file_case{"stage_file", "*.c", "M  *.c\nMM x.c\nD  y*.o\nD  yz.o\n?? new\n?? y*.o\n?? yz.o\n"},
        file_case{"unstage_file", "y*.o", " M *.c\nMM x.c\nD  yz.o\n?? new\n?? yz.o\n"},
        file_case{"discard_file", "*.c", "MM x.c\nD  y*.o\nD  yz.o\n?? new\n?? y*.o\n?? yz.o\n"},
        file_case{"delete_file", "y*.o", " M *.c\nMM x.c\nD  y*.o\nD  yz.o\n?? new\n?? yz.o\n"}),
    [](const ::testing::TestParamInfo<file_case>& info) { return std::string(info.param.name); });

TEST(bulk_commands_in_git, stage_unstage_and_clean_the_working_directory) {
    git_repository repository;
    pattern_files(repository);
    git_page f(repository);
    EXPECT_EQ(f.run_ok("stage_all_modified", value::make_object()),
              "M  *.c\nM  x.c\nD  y*.o\nD  yz.o\n?? new\n?? y*.o\n?? yz.o\n");
    EXPECT_EQ(f.run_ok("unstage_all", value::make_object()), " M *.c\n M x.c\n?? new\n");
    EXPECT_EQ(f.run_ok("clean_working_dir", json(R"({"prompt": false})")), " M *.c\n M x.c\n");
}

TEST(bulk_commands_in_git, staging_modified_files_with_and_without_unmerged_files) {
    git_repository repository;
    repository.write("c", "base\n");
    repository.write("m", "one\n");
    repository.commit_all("base");
    repository.git({"checkout", "-q", "-b", "side"});
    repository.write("c", "side\n");
    repository.commit_all("side");
    repository.git({"checkout", "-q", "main"});
    repository.write("c", "main\n");
    repository.commit_all("main");
    test_support::git(repository.path(), {"merge", "-q", "side"});
    repository.write("m", "two\n");
    git_page f(repository);
    ASSERT_EQ(f.repository_status(), "UU c\n M m\n");
    ASSERT_EQ(f.page.unmerged_files.size(), 1u);
    // Leaving the unmerged file out stages the modified file by its path.
    EXPECT_EQ(f.run_ok("stage_all_modified", json(R"({"include_unmerged": false})")), "UU c\nM  m\n");
    repository.write("m", "three\n");
    f.refresh();
    // By default "git add -u" takes the unmerged file as well.
    EXPECT_EQ(f.run_ok("stage_all_modified", value::make_object()), "M  c\nM  m\n");
}

} // namespace
