// Opening a repository for object reads alone: every object git reads (packed, loose, through an
// alternate) reads, the commit-graph chain is found, and nothing but the object folders is
// listed or read.
#include "ostrel/repository/objects_only.h"

#include "ostrel/support/reload_test_support.h"
#include "support/git_fixture.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ostrel;
using namespace reload_test;
using test_support::temp_dir;

namespace {

object_type type_named(const std::string& name) {
    return name == "commit" ? object_type::commit
           : name == "tree" ? object_type::tree
           : name == "blob" ? object_type::blob
                            : object_type::tag;
}

} // namespace

TEST(objects_only, reads_every_object_git_reads_and_lists_only_the_object_folders) {
    temp_dir dir;
    sh(dir.path(), R"(
        git init -q -b main shared && cd shared
        for i in 1 2 3; do echo "shared $i" > s.txt; git add s.txt; git commit -qm "shared $i"; done
        cd .. && git clone -q -s shared repo && cd repo
        for i in 1 2 3 4 5 6; do echo "packed $i" > p.txt; git add p.txt; git commit -qm "packed $i"; done
        git repack -q -d
        git commit-graph write --split --reachable
        git tag -a -m "a tag" v1
        for i in 1 2 3; do echo "loose $i" > l.txt; git add l.txt; git commit -qm "loose $i"; done
        git commit-graph write --split=no-merge --reachable
        git pack-refs --all
    )");
    const std::string repository = dir / "repo";
    const std::string git_dir = repository + "/.git";
    counting_file_system fs;
    auto repo = open_work_tree(fs, repository);
    fs.reset();
    open_objects_only(*repo);

    // The pack folder, the info folder and its commit-graph chain; the alternate's first two.
    EXPECT_LE(fs.listings(), 5);
    const std::vector<std::string> read = fs.files_read_below(git_dir);
    for (const std::string& file : read)
        EXPECT_EQ(file.rfind("objects/", 0), 0u) << "read " << file;
    EXPECT_EQ(fs.reads_of(git_dir + "/config"), 0);
    EXPECT_EQ(fs.reads_of(git_dir + "/packed-refs"), 0);
    EXPECT_EQ(repo->stores.alternates, std::vector<std::string>{dir / "shared/.git"});

    object_store& store = *repo->stores.objects;
    ASSERT_NE(store.commit_graph(), nullptr);
    // Twice: the second time after the packs' mappings gave their pages back, which a long walk
    // does now and then; every object reads the same again.
    std::vector<std::string> first_contents;
    size_t checked = 0;
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            store.drop_resident_pack_pages();
        size_t at = 0;
        for (const std::string& line : test_support::split_lines(
                 test_support::git_with_environment(
                     repository, {"cat-file", "--batch-all-objects", "--batch-check"}, {}, "")
                     .out)) {
            const std::string hex = line.substr(0, 40);
            const std::string type = line.substr(41, line.find(' ', 41) - 41);
            auto found = store.find_object(object_id_from_hex(hex.data(), hex.data() + 40), nullptr,
                                           size_limit::object);
            ASSERT_TRUE(found.ok()) << hex << " " << type;
            EXPECT_EQ(found.value().type, type_named(type)) << hex;
            const std::string content = found.value().content->bytes().to_string();
            if (round == 0) {
                first_contents.push_back(content);
                ++checked;
            } else {
                ASSERT_LT(at, first_contents.size());
                EXPECT_EQ(content, first_contents[at]) << hex;
            }
            ++at;
        }
    }
    // Three shared commits, six packed and three loose, with their trees and blobs and the tag.
    EXPECT_GT(checked, 30u);
    // Commits the graph holds, in both layers, and the alternate's that it reaches.
    uint32_t position = 0;
    const std::string head =
        test_support::git_with_environment(repository, {"rev-parse", "main"}, {}, "").out;
    EXPECT_TRUE(store.commit_graph()->find(object_id_from_hex(head.data(), head.data() + 40), position));
}

// The probe resolves names from ref files first and reads the packed refs only when they do not
// answer: HEAD on a packed branch and a packed tag resolve as git resolves them.
TEST(objects_only, names_resolve_through_packed_refs_read_on_demand) {
    temp_dir dir;
    sh(dir.path(), R"(
        git init -q -b main repo && cd repo
        for i in 1 2 3 4; do echo "line $i" >> a.txt; git add a.txt; git commit -qm "commit $i"; done
        git tag -a -m "a tag" v1 HEAD~2
        git branch side HEAD~1
        git pack-refs --all
        echo "line 5" >> a.txt && git commit -qam "commit 5"
    )");
    const std::string repository = dir / "repo";
    for (const char* name : {"HEAD", "main", "side", "v1", "refs/tags/v1", "heads/side"}) {
        SCOPED_TRACE(name);
        const auto probed = test_support::repo_probe({"rev-list", repository, name});
        ASSERT_EQ(probed.exit_code, 0) << probed.err;
        std::vector<std::string> expected = test_support::split_lines(
            test_support::git_with_environment(repository, {"rev-list", "--parents", name}, {}, "").out);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(test_support::split_lines(probed.out), expected);
    }
    EXPECT_EQ(test_support::repo_probe({"rev-list", repository, "missing"}).exit_code == 0, false);
}
