// Repository snapshots: HEAD as the user interface sees it, a snapshot before the working tree
// is loaded, and what two snapshots share.
#include "ostrel/support/reload_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace reload_test;
using test_support::temp_dir;
using test_support::write_file;

TEST(snapshot, unborn_branch_is_symbolic_with_a_zero_id) {
    temp_dir dir;
    // Pointing HEAD at a branch that does not exist leaves the index and files alone, so a.txt
    // stays in the index while HEAD has no commit to compare it with.
    sh(dir.path(), "git init -q -b main r && cd r && echo a > a.txt && git add a.txt && git commit -qm one"
                   " && git symbolic-ref HEAD refs/heads/fresh");
    counting_file_system fs;
    auto repo = open_work_tree(fs, dir / "r");
    reload(*repo, rescan);
    repository_snapshot s;
    repo->snapshot(s);
    EXPECT_TRUE(s.operation.head.symbolic);
    EXPECT_EQ(s.operation.head.target, "refs/heads/fresh");
    EXPECT_TRUE(object_id_is_zero(s.operation.head.id));
    EXPECT_TRUE(object_id_is_zero(s.operation.head_id));
    // The fresh branch has no ref yet, so main is the only one listed although HEAD names the
    // other.
    ASSERT_EQ(s.refs.local_branches.size(), 1u);
    EXPECT_EQ(s.refs.local_branches[0].name.to_string(), "main");
    // Nothing is committed on the new branch: everything in the index is staged.
    ASSERT_EQ(s.working_tree.staged_changes.size(), 1u);
    EXPECT_EQ(s.working_tree.staged_changes[0].new_path, "a.txt");
}

TEST(snapshot, detached_head_holds_the_id_itself) {
    temp_dir dir;
    // Checking out HEAD~1 leaves main on the second commit, so an id wrongly taken from the branch
    // would differ from the expected one.
    sh(dir.path(), "git init -q -b main r && cd r && echo a > a.txt && git add a.txt && git commit -qm one"
                   " && echo b > a.txt && git commit -qam two && git checkout -q --detach HEAD~1");
    const std::string id = trimmed(sh(dir / "r", "git rev-parse HEAD"));
    counting_file_system fs;
    auto repo = open_work_tree(fs, dir / "r");
    reload(*repo, rescan);
    repository_snapshot s;
    repo->snapshot(s);
    EXPECT_FALSE(s.operation.head.symbolic);
    EXPECT_TRUE(s.operation.head.target.empty());
    EXPECT_EQ(to_hex(s.operation.head.id), id);
    // With HEAD detached the stored id is already the commit, so the resolved id equals it.
    EXPECT_EQ(s.operation.head_id, s.operation.head.id);
    EXPECT_TRUE(s.working_tree.staged_changes.empty());
}

// The first load shows refs, HEAD and settings at once, and nothing of the working tree yet.
TEST(snapshot, skipping_the_working_tree_leaves_its_sections_empty) {
    temp_dir dir;
    // One tracked file is changed and one new file is left untracked, which gives the two working
    // changes expected after the full reload.
    sh(dir.path(),
       "git init -q -b main r && cd r && mkdir d && echo a > d/a.txt && git add . && git commit -qm one"
       " && echo changed > d/a.txt && echo new > new.txt");
    counting_file_system fs;
    auto repo = open_work_tree(fs, dir / "r");
    // The address is kept to tell later whether the reload swapped the store or left it in place.
    const attribute_store* constructed = repo->stores.attributes.get();
    reload(*repo, first_load);
    repository_snapshot s;
    repo->snapshot(s);
    EXPECT_FALSE(s.working_tree.loaded);
    EXPECT_TRUE(s.working_tree.working_changes.empty());
    EXPECT_EQ(s.stores.attributes.get(), constructed);
    // The two lists must be present though empty, as they are dereferenced next.
    ASSERT_TRUE(s.directories.working_tree && s.directories.submodules);
    EXPECT_TRUE(s.directories.working_tree->empty());
    EXPECT_TRUE(s.directories.submodules->empty());
    EXPECT_FALSE(s.directories.git_dir->empty());
    ASSERT_TRUE(s.config);
    EXPECT_EQ(s.refs.local_branches.size(), 1u);
    EXPECT_TRUE(s.operation.head.symbolic);
    EXPECT_FALSE(object_id_is_zero(s.operation.head_id));

    // The snapshot still holds the constructed store during this reload, so that store stays alive
    // and a new one cannot land on the same address. The comparison of addresses below depends on
    // this.
    reload(*repo, rescan);
    // The same snapshot object is filled again, so its earlier contents must be replaced, not
    // added to.
    repo->snapshot(s);
    EXPECT_TRUE(s.working_tree.loaded);
    EXPECT_NE(s.stores.attributes.get(), constructed);
    EXPECT_EQ(s.working_tree.working_changes.size(), 2u);
    EXPECT_FALSE(s.directories.working_tree->empty());
}

// Snapshots share the stores and directory lists; a reload replaces the configuration for later
// snapshots only.
TEST(snapshot, snapshots_share_stores_and_lists_until_a_reload_replaces_them) {
    temp_dir dir;
    sh(dir.path(),
       "git init -q -b main r && cd r && mkdir d && echo a > d/a.txt && git add . && git commit -qm one"
       " && git branch side && git stash list");
    counting_file_system fs;
    auto repo = open_work_tree(fs, dir / "r");
    reload(*repo, rescan);
    repository_snapshot first, second;
    repo->snapshot(first);
    repo->snapshot(second);
    // These compare holders, not contents: both snapshots must refer to the same object.
    EXPECT_EQ(first.config, second.config);
    EXPECT_EQ(first.stores.objects, second.stores.objects);
    EXPECT_EQ(first.stores.attributes, second.stores.attributes);
    EXPECT_EQ(first.directories.git_dir, second.directories.git_dir);
    EXPECT_EQ(first.directories.common_dir, second.directories.common_dir);
    EXPECT_EQ(first.directories.working_tree, second.directories.working_tree);
    EXPECT_EQ(first.directories.submodules, second.directories.submodules);
    EXPECT_EQ(describe(first, true), describe(second, true));
    // Three holders: the repository and the two snapshots.
    EXPECT_EQ(first.config->ref_count(), 3);

    // Changing the repository's own config file is what makes the next reload build a new
    // configuration.
    sh(dir / "r", "git config user.name Someone");
    reload(*repo, rescan);
    repository_snapshot third;
    repo->snapshot(third);
    EXPECT_NE(third.config, first.config);
    // The object store outlives the reload; only the configuration has to differ here.
    EXPECT_EQ(third.stores.objects, first.stores.objects);
    std::string name;
    EXPECT_TRUE(third.config->get_string_copy("user.name", &name));
    // The first snapshot still answers from the settings it was taken with, so the new name is not
    // found there.
    EXPECT_FALSE(first.config->get_string_copy("user.name", &name));
    // The repository has moved on to the new configuration and given up its reference, so the
    // count falls from three to two, one for each early snapshot.
    EXPECT_EQ(first.config->ref_count(), 2);
}
