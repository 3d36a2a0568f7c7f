// A commit's flattened file tree against git's own recursive listing.
#include "ostrel/objects/file_tree.h"

#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/objects/object_store.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

using namespace ostrel;
using test_support::git_ok;
using test_support::temp_dir;
using test_support::write_file;

// Commits a small tree with nested folders and a submodule entry, loads it with
// load_commit_file_tree, and rebuilds each node's path by index to compare the whole list with git
// ls-tree. It then checks parents and descendant counts of single nodes, and last that failed
// loads leave the filled list as it was.
TEST(file_tree, lists_a_commit_in_pre_order_with_descendant_counts) {
    temp_dir dir;
    const std::string repo = dir / "repo";
    git_ok(dir.path(), {"init", "-q", "repo"});
    // Git sorts a folder as if its name ended in a slash, so "a-b" comes before the folder "a"
    // ('-' is below '/'). A plain name sort would swap them.
    for (const char* name : {"top.txt", "a/one", "a/b/two", "a/b/c/three", "a-b", "z/four"})
        write_file(repo + "/" + name, name);
    git_ok(repo, {"add", "."});
    // Mode 160000 puts a submodule entry straight into the index. Its id names no object in this
    // repository, so trying to enter it would fail.
    git_ok(repo, {"update-index", "--add", "--cacheinfo", "160000," + std::string(40, '5') + ",sub"});
    git_ok(repo, {"commit", "-q", "-m", "c"});
    const std::string head = git_ok(repo, {"rev-parse", "HEAD"}).substr(0, 40);

    posix_file_system fs;
    SP<object_store> store = make_sp<object_store>(&fs);
    // The file list is empty, so no packs are offered and the objects come from the loose files
    // git just wrote.
    store->scan_packs({object_directory{repo + "/.git", {}}});
    std::vector<file_tree_node> nodes;
    memory_arena names(4096, 4096);
    ASSERT_TRUE(load_commit_file_tree(*store, nullptr, object_id_from_hex(head.data(), head.data() + 40),
                                      nodes, names)
                    .ok());

    std::string listed;
    for (size_t i = 0; i < nodes.size(); ++i) {
        inline_buffer path;
        file_tree_path(nodes, static_cast<int32_t>(i), path);
        listed += path.str() + "\n";
    }
    // ls-tree -r -t lists folders before their contents in tree order, as the nodes are.
    EXPECT_EQ(listed, git_ok(repo, {"ls-tree", "-r", "-t", "--name-only", "HEAD"}));

    auto node_named = [&](const char* path) -> const file_tree_node& {
        for (size_t i = 0; i < nodes.size(); ++i) {
            inline_buffer p;
            file_tree_path(nodes, static_cast<int32_t>(i), p);
            if (p.str() == path)
                return nodes[i];
        }
        // The lambda must return a reference even on a miss, so it records the failure and hands
        // back the first node.
        ADD_FAILURE() << path;
        return nodes[0];
    };
    // In pre-order a node's subtree follows it directly: "a" is at index 1, so its next sibling,
    // "sub", is at 1 + 5 + 1 = 7.
    EXPECT_EQ(node_named("a").descendants, 5u); // one, b, b/two, b/c, b/c/three
    EXPECT_EQ(node_named("a/b/c").descendants, 1u);
    EXPECT_EQ(node_named("sub").descendants, 0u); // a submodule is not entered
    EXPECT_EQ(node_named("top.txt").parent, -1);

    // A missing commit, or a tree id given as a commit, appends nothing and says why.
    const size_t before = nodes.size();
    const std::string missing(40, '7');
    auto absent = load_commit_file_tree(
        *store, nullptr, object_id_from_hex(missing.data(), missing.data() + 40), nodes, names);
    ASSERT_FALSE(absent.ok());
    EXPECT_EQ(absent.error().kind, error_kind::not_found);
    const std::string tree = git_ok(repo, {"rev-parse", "HEAD^{tree}"}).substr(0, 40);
    auto not_commit = load_commit_file_tree(*store, nullptr,
                                            object_id_from_hex(tree.data(), tree.data() + 40), nodes, names);
    ASSERT_FALSE(not_commit.ok());
    EXPECT_EQ(not_commit.error().kind, error_kind::malformed);
    EXPECT_EQ(nodes.size(), before);
}
