// The repository object as constructed: its common directory and its empty, never-loaded state.
#include "ostrel/repository/repository.h"

#include "ostrel/io/posix_file_system.h"
#include "ostrel/repository/repository_snapshot.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ostrel;
using test_support::temp_dir;
using test_support::write_file;

namespace {

std::unique_ptr<repository> construct(file_system& fs, const std::string& git_dir,
                                      const std::string& work_tree) {
    std::vector<config_file> files = {{"/nonexistent/gitconfig", config_level::system}};
    auto repo = std::make_unique<repository>(&fs, git_dir, work_tree, false, std::move(files), true);
    EXPECT_TRUE(files.empty());
    return repo;
}

} // namespace

TEST(repository, common_dir_comes_from_the_commondir_file) {
    temp_dir dir;
    posix_file_system fs;
    const std::string main_git = dir / "main/.git";
    const std::string linked_git = main_git + "/worktrees/linked";
    struct commondir_case {
        const char* name;
        std::string content;
        std::string expected;
    };
    const commondir_case cases[] = {
        {"relative with LF", "../..\n", main_git},
        {"relative with CR LF", "../..\r\n", main_git},
        {"relative with NULs", std::string("../..\0\0\0", 8), main_git},
        {"absolute with dots", dir.path() + "/other/./x/../../main/.git\n", main_git},
        {"relative with a trailing slash", "../../\n", main_git},
        {"nothing but a line end", "\n", linked_git},
    };
    for (const commondir_case& c : cases) {
        write_file(linked_git + "/commondir", c.content);
        auto repo = construct(fs, linked_git, dir / "linked");
        EXPECT_EQ(repo->common_dir, c.expected) << c.name;
        EXPECT_EQ(repo->git_dir, linked_git) << c.name;
    }
    auto main_repo = construct(fs, main_git, dir / "main");
    EXPECT_EQ(main_repo->common_dir, main_git);
}

TEST(repository, starts_with_nothing_loaded_and_one_holder_per_store) {
    temp_dir dir;
    posix_file_system fs;
    auto repo = construct(fs, dir / "r/.git", dir / "r");
    EXPECT_FALSE(repo->config);
    EXPECT_FALSE(repo->filter_drivers);
    EXPECT_EQ(repo->config_files.size(), 1u);
    EXPECT_EQ(repo->object_store->ref_count(), 1);
    EXPECT_EQ(repo->attribute_store->ref_count(), 1);
    EXPECT_TRUE(repo->local_branches.empty() && repo->remote_branches.empty() && repo->tags.empty());
    EXPECT_TRUE(repo->head_reflog.empty() && repo->stash_reflog.empty());
    EXPECT_FALSE(repo->working_tree_loaded);
    EXPECT_EQ(repo->index_generation, 0u);
    for (const file_stat* stamp : {&repo->index_stat, &repo->config_stat, &repo->packed_refs_stat,
                                   &repo->head_reflog_stat, &repo->merge_head_stat, &repo->alternates_stat})
        EXPECT_EQ(stamp->size + stamp->mtime + stamp->ctime + stamp->inode + stamp->device, 0u);
    for (const shared_directory_list* list :
         {&repo->git_dir_directories, &repo->common_dir_directories, &repo->working_tree_directories,
          &repo->submodule_directories}) {
        ASSERT_TRUE(*list);
        EXPECT_TRUE((*list)->empty());
    }
}

TEST(repository, a_snapshot_keeps_the_object_store_after_the_repository_goes) {
    temp_dir dir;
    posix_file_system fs;
    auto repo = construct(fs, dir / "r/.git", dir / "r");
    repository_snapshot snapshot;
    repo->snapshot(snapshot);
    EXPECT_EQ(snapshot.object_store->ref_count(), 2);
    repo.reset();
    EXPECT_EQ(snapshot.object_store->ref_count(), 1);
    EXPECT_EQ(snapshot.attribute_store->ref_count(), 1);
}
