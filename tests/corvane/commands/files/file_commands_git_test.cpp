// The file and bulk commands against repositories git made: each command's record, run through
// the repository source after any confirmation, leaves `git status --porcelain` as expected, and
// files named like patterns are touched alone.
#include "../../operations/source/source_test_support.h"
#include "../support/command_fixture.h"

#include <gtest/gtest.h>

namespace {

using commands_test::command_fixture;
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

// A page on a rescan of the repository, its commands run as a key binding would, every posted
// record run through the repository source (a confirmation as if confirmed).
struct git_commands : command_fixture {
    explicit git_commands(const git_repository& repository) : harness(repository) {
        harness.rescan();
        refresh();
    }

    void refresh() {
        browse_page_changes changes;
        page.apply_repository_snapshot(harness.rescan(), 0, changes, nullptr, [](browse_page_message&&) {});
    }

    // Runs the command and every git command it posted; the status afterwards.
    std::string run_all(const std::string& name, const value& args,
                        const context_variable_map& context = {}) {
        posted.clear();
        EXPECT_TRUE(run(name, args, context)) << name;
        for (size_t i = 0; i < posted.size(); ++i) {
            auto log = std::make_shared<test_support::command_log>();
            harness.source->run_command(command_of(i), file_diff_texts{},
                                        std::make_unique<test_support::logging_events>(log));
            EXPECT_TRUE(test_support::pump_until(harness.runner, [&] { return log->finished; }));
            EXPECT_TRUE(log->result.success) << name << ": " << log->result.message;
        }
        refresh();
        return repository_status();
    }

    std::string repository_status() const { return test_support::git_ok(path, {"status", "--porcelain"}); }

    test_support::source_harness harness;
    std::string path;
};

struct file_case {
    const char* name;
    const char* path;
    const char* status;
};

class file_commands_in_git : public ::testing::TestWithParam<file_case> {};

TEST_P(file_commands_in_git, touch_only_the_named_file) {
    git_repository repository;
    pattern_files(repository);
    git_commands f(repository);
    f.path = repository.path();
    ASSERT_EQ(f.repository_status(), pattern_status);
    EXPECT_EQ(f.run_all(GetParam().name, json(R"({"path": "$path"})"), {{"path", GetParam().path}}),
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
    git_commands f(repository);
    f.path = repository.path();
    EXPECT_EQ(f.run_all("stage_all_modified", value::make_object()),
              "M  *.c\nM  x.c\nD  y*.o\nD  yz.o\n?? new\n?? y*.o\n?? yz.o\n");
    EXPECT_EQ(f.run_all("unstage_all", value::make_object()), " M *.c\n M x.c\n?? new\n");
    EXPECT_EQ(f.run_all("clean_working_dir", json(R"({"prompt": false})")), " M *.c\n M x.c\n");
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
    git_commands f(repository);
    f.path = repository.path();
    ASSERT_EQ(f.repository_status(), "UU c\n M m\n");
    ASSERT_EQ(f.page.unmerged_files.size(), 1u);
    // Leaving the unmerged file out stages the modified file by its path.
    EXPECT_EQ(f.run_all("stage_all_modified", json(R"({"include_unmerged": false})")), "UU c\nM  m\n");
    repository.write("m", "three\n");
    f.refresh();
    // By default "git add -u" takes the unmerged file as well.
    EXPECT_EQ(f.run_all("stage_all_modified", value::make_object()), "M  c\nM  m\n");
}

} // namespace
