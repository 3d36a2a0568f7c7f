// The working-tree scan lists folders on the task scheduler: run under the thread sanitizer, a
// reload of a tree with many folders must race on nothing and report what git reports.
#include "core/concurrency/task_scheduler.h"
#include "ostrel/config/config_locations.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/layout/discovery.h"
#include "ostrel/repository/repository.h"
#include "ostrel/repository/repository_snapshot.h"
#include "ostrel/support/forwarding_file_system.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

using namespace ostrel;
using namespace test_support;

// The real file system, noting whether any folder was listed inside a loop on the scheduler: a
// thread outside it is a worker only while it runs such a loop.
class watched_file_system : public ostrel_test::forwarding_file_system {
public:
    void list_directory(const substring& root, const substring& sub, bool precompose_unicode,
                        std::vector<dir_entry>& entries, memory_arena& arena) override {
        if (global_task_scheduler().current_worker_index() >= 0)
            listed_on_scheduler.store(true);
        real.list_directory(root, sub, precompose_unicode, entries, arena);
    }
    bool lists_concurrently() const override { return real.lists_concurrently(); }

    std::atomic<bool> listed_on_scheduler{false};
};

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
    write_file(work + "/d0/new0", "untracked\n");
    write_file(work + "/d11/inner/new11", "untracked\n");

    const optional<repository_location> location = open_repository(work);
    ASSERT_TRUE(location);
    watched_file_system fs;
    repository repo(&fs, location->git_dir, location->work_tree, location->work_tree_from_config,
                    system_config_paths("git"), true);
    // The same repository listed one folder at a time gives the changes in the same order.
    ostrel_test::forwarding_file_system sequential_fs;
    repository sequential(&sequential_fs, location->git_dir, location->work_tree,
                          location->work_tree_from_config, system_config_paths("git"), true);
    optional<error> failure;
    sequential.reload(failure, reload_mask::git_dir | reload_mask::working_tree | reload_mask::config,
                      nullptr);
    ASSERT_FALSE(failure);
    repository_snapshot sequential_snapshot;
    sequential.snapshot(sequential_snapshot);
    std::vector<std::string> sequential_order;
    for (const working_diff_entry& change : sequential_snapshot.working_tree.working_changes)
        sequential_order.push_back(change.path + (change.exists ? " exists" : " gone"));
    // A second reload rescans the tree the repository already holds.
    for (int round = 0; round < 2; ++round) {
        repo.reload(failure, reload_mask::git_dir | reload_mask::working_tree | reload_mask::config, nullptr);
        ASSERT_FALSE(failure);
        repository_snapshot snapshot;
        repo.snapshot(snapshot);
        std::multiset<std::string> paths;
        std::vector<std::string> order;
        for (const working_diff_entry& change : snapshot.working_tree.working_changes) {
            paths.insert(change.path);
            order.push_back(change.path + (change.exists ? " exists" : " gone"));
        }
        EXPECT_EQ(order, sequential_order);
        EXPECT_EQ(paths, (std::multiset<std::string>{"d0/new0", "d11/inner/new11", "d3/f1", "d7/inner/g2",
                                                     "d9/inner/new"}));
    }
    EXPECT_TRUE(fs.listed_on_scheduler.load());
}

} // namespace
