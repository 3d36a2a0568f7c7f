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

// Builds a repository with one configuration file entry whose path is not meant to exist. The
// entry still counts in the file list, and the empty vector afterwards shows that the list was
// moved in, not copied.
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
    // The linked directory is two levels below the main one, so "../.." in its commondir file
    // leads back to main_git.
    const std::string linked_git = main_git + "/worktrees/linked";
    struct commondir_case {
        const char* name;
        std::string content;
        std::string expected;
    };
    // The NUL case passes the length 8, five characters and three NULs, because the string would
    // otherwise end at the first NUL. In the absolute case "other" and "x" are not created by the
    // test, yet the dots still resolve to main/.git. A lone line end names no directory, so the
    // git directory serves as its own common directory.
    const commondir_case cases[] = {
        {"relative with LF", "../..\n", main_git},
        {"relative with CR LF", "../..\r\n", main_git},
        {"relative with NULs", std::string("../..\0\0\0", 8), main_git},
        {"absolute with dots", dir.path() + "/other/./x/../../main/.git\n", main_git},
        {"relative with a trailing slash", "../../\n", main_git},
        {"nothing but a line end", "\n", linked_git},
    };
    for (const commondir_case& c : cases) {
        // The file must be written before construction, since the constructor is what reads it.
        write_file(linked_git + "/commondir", c.content);
        auto repo = construct(fs, linked_git, dir / "linked");
        EXPECT_EQ(repo->paths.common_dir, c.expected) << c.name;
        EXPECT_EQ(repo->paths.git_dir, linked_git) << c.name;
    }
    auto main_repo = construct(fs, main_git, dir / "main");
    EXPECT_EQ(main_repo->paths.common_dir, main_git);
}

TEST(repository, starts_with_nothing_loaded_and_one_holder_per_store) {
    temp_dir dir;
    posix_file_system fs;
    auto repo = construct(fs, dir / "r/.git", dir / "r");
    EXPECT_FALSE(repo->configuration.merged);
    EXPECT_FALSE(repo->configuration.filter_drivers);
    EXPECT_EQ(repo->configuration.files.size(), 1u);
    // A count of one means that the repository is the sole holder; the snapshot test below builds
    // on this number.
    EXPECT_EQ(repo->stores.objects->ref_count(), 1);
    EXPECT_EQ(repo->stores.attributes->ref_count(), 1);
    EXPECT_TRUE(repo->refs.local_branches.empty() && repo->refs.remote_branches.empty() &&
                repo->refs.tags.empty());
    EXPECT_TRUE(repo->refs.head_reflog.empty() && repo->refs.stash_reflog.empty());
    EXPECT_FALSE(repo->working_tree.loaded);
    EXPECT_EQ(repo->working_tree.index_generation, 0u);
    // Adding up the fields lets one check cover a whole stamp, which starts out as all zeros.
    for (const file_stat* stamp :
         {&repo->stamps.index, &repo->stamps.config, &repo->stamps.packed_refs, &repo->stamps.head_reflog,
          &repo->stamps.merge_head, &repo->stamps.alternates})
        EXPECT_EQ(stamp->size + stamp->mtime + stamp->ctime + stamp->inode + stamp->device, 0u);
    for (const shared_directory_list* list :
         {&repo->directories.git_dir, &repo->directories.common_dir, &repo->directories.working_tree,
          &repo->directories.submodules}) {
        // The lists start as empty lists, not null pointers, so a reader may dereference them
        // before any load; the assertion guards the dereference on the next line.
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
    // The repository and the snapshot hold one reference each. Destroying the repository gives up
    // its own, which leaves the snapshot as the last holder with the store still usable.
    EXPECT_EQ(snapshot.stores.objects->ref_count(), 2);
    repo.reset();
    EXPECT_EQ(snapshot.stores.objects->ref_count(), 1);
    EXPECT_EQ(snapshot.stores.attributes->ref_count(), 1);
}
