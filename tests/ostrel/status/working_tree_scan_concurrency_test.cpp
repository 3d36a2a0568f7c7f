// The working-tree scan lists folders on the task scheduler: run under the thread sanitizer, a
// reload of a tree with many folders must race on nothing and report what git reports.
#include "ostrel/config/config_locations.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/layout/discovery.h"
#include "ostrel/repository/repository.h"
#include "ostrel/repository/repository_snapshot.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

using namespace ostrel;
using namespace test_support;

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(working_tree_scan_concurrency, parallel_listing_reports_every_change_once) {
    temp_dir dir;
    const std::string work = dir.path();
    git_ok(work, {"init", "-q"});
    for (int a = 0; a < 12; ++a) {
        const std::string top = work + "/d" + std::to_string(a);
        std::filesystem::create_directories(top + "/inner");
        for (int f = 0; f < 4; ++f) {
            write_file(top + "/f" + std::to_string(f), "top " + std::to_string(f) + "\n");
            write_file(top + "/inner/g" + std::to_string(f), "inner " + std::to_string(f) + "\n");
        }
    }
    write_file(work + "/.gitignore", "*.log\n");
    git_ok(work, {"add", "-A"});
    git_ok(work, {"commit", "-q", "-m", "tree"});
    write_file(work + "/d3/f1", "changed\n");
    std::filesystem::remove(work + "/d7/inner/g2");
    write_file(work + "/d9/inner/new", "untracked\n");
    write_file(work + "/d5/skip.log", "ignored\n");

    const optional<repository_location> location = open_repository(work);
    ASSERT_TRUE(location);
    posix_file_system fs;
    repository repo(&fs, location->git_dir, location->work_tree, location->work_tree_from_config,
                    system_config_paths("git"), true);
    optional<error> failure;
    // A second reload rescans the tree the repository already holds.
    for (int round = 0; round < 2; ++round) {
        repo.reload(failure, reload_mask::git_dir | reload_mask::working_tree | reload_mask::config, nullptr);
        ASSERT_FALSE(failure);
        repository_snapshot snapshot;
        repo.snapshot(snapshot);
        std::multiset<std::string> paths;
        for (const working_diff_entry& change : snapshot.working_tree.working_changes)
            paths.insert(change.path);
        EXPECT_EQ(paths, (std::multiset<std::string>{"d3/f1", "d7/inner/g2", "d9/inner/new"}));
    }
}

} // namespace
