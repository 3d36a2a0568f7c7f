// The index reader against `git ls-files --stage`: versions 2, 3 and 4, skip-worktree and
// intent-to-add entries, conflicts, names git quotes, and the indexes the engine refuses.
#include "support/git_fixture.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

void expect_index_matches(const git_repository& repo, const std::string& what) {
    const command_output probe = repo_probe({"ls-files", repo.path()});
    EXPECT_EQ(probe.exit_code, 0) << what << ": " << probe.err;
    EXPECT_EQ(probe.out, repo.git({"ls-files", "--stage"})) << what;
}

// A tree with nested folders, a long name, an executable, a link and names that need quoting.
void populate(const git_repository& repo) {
    repo.write("README", "readme\n");
    repo.write("src/main.c", "int main;\n");
    repo.write("src/lib/util.c", "util\n");
    repo.write("src/lib/util.h", "util\n");
    repo.write("docs/a b.txt", "space\n");
    repo.write("docs/tab\there", "tab\n");
    repo.write("docs/quote\"d", "quote\n");
    repo.write("docs/caf\xC3\xA9", "accent\n");
    repo.write("tool.sh", "#!/bin/sh\n");
    repo.git({"add", "-A"});
    repo.git({"update-index", "--chmod=+x", "--", "tool.sh"});
    // Entries that need no file: a link and a name longer than the 12-bit length field.
    const std::string blob = repo.git({"hash-object", "-w", "--stdin"}, "README").substr(0, 40);
    repo.git({"update-index", "--add", "--cacheinfo", "120000," + blob + ",link"});
    std::string long_name;
    for (int i = 0; i < 20; ++i)
        long_name += std::string(210, static_cast<char>('a' + i)) + "/";
    long_name += "end";
    repo.git({"update-index", "--add", "--cacheinfo", "100644," + blob + "," + long_name});
    repo.git({"commit", "-q", "-m", "tree"});
}

} // namespace

TEST(probe_index, versions_two_three_and_four) {
    git_repository repo;
    EXPECT_EQ(repo_probe({"ls-files", repo.path()}).out, "") << "no index yet";
    populate(repo);
    for (const char* version : {"2", "3", "4", "2"}) {
        repo.git({"update-index", "--index-version", version});
        expect_index_matches(repo, std::string("version ") + version);
    }
}

TEST(probe_index, skip_worktree_and_intent_to_add_entries) {
    git_repository repo;
    populate(repo);
    repo.git({"update-index", "--skip-worktree", "README"});
    repo.write("planned.txt", "later\n");
    repo.git({"add", "-N", "planned.txt"});
    for (const char* version : {"3", "4"}) {
        repo.git({"update-index", "--index-version", version});
        expect_index_matches(repo, std::string("extended flags, version ") + version);
    }
}

TEST(probe_index, conflicted_entries_in_stages) {
    git_repository repo;
    repo.write("both", "base\n");
    repo.write("deleted-by-them", "base\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "theirs"});
    repo.write("both", "theirs\n");
    repo.git({"rm", "-q", "deleted-by-them"});
    repo.write("added", "theirs\n");
    repo.commit_all("theirs");
    repo.git({"checkout", "-q", "main"});
    repo.write("both", "ours\n");
    repo.write("deleted-by-them", "ours\n");
    repo.write("added", "ours\n");
    repo.commit_all("ours");
    EXPECT_NE(git(repo.path(), {"merge", "-q", "theirs"}).exit_code, 0);
    expect_index_matches(repo, "merge conflict");
    repo.git({"update-index", "--index-version", "4"});
    expect_index_matches(repo, "merge conflict, version 4");
}

TEST(probe_index, split_and_sparse_indexes_are_refused) {
    // Reading only the main file of a split index, or the folded directories of a sparse one,
    // would show a wrong set of files: the engine reports them instead.
    git_repository split;
    populate(split);
    split.git({"update-index", "--split-index"});
    const command_output split_probe = repo_probe({"ls-files", split.path()});
    EXPECT_EQ(split_probe.exit_code, 1);
    EXPECT_NE(split_probe.err.find("Split index is not supported"), std::string::npos) << split_probe.err;

    git_repository sparse;
    populate(sparse);
    sparse.git({"sparse-checkout", "init", "--cone", "--sparse-index"});
    sparse.git({"sparse-checkout", "set", "src"});
    const command_output sparse_probe = repo_probe({"ls-files", sparse.path()});
    EXPECT_EQ(sparse_probe.exit_code, 1);
    EXPECT_NE(sparse_probe.err.find("Sparse index is not supported"), std::string::npos) << sparse_probe.err;

    // A sparse checkout without a sparse index is an ordinary index with skip-worktree bits.
    git_repository cone;
    populate(cone);
    cone.git({"sparse-checkout", "set", "--cone", "src"});
    expect_index_matches(cone, "sparse checkout without a sparse index");
}

TEST(probe_index, damaged_index_is_reported) {
    git_repository repo;
    populate(repo);
    repo.write(".git/index", std::string("DIRC\0\0\0\x07\0\0\0\0", 12));
    const command_output probe = repo_probe({"ls-files", repo.path()});
    EXPECT_EQ(probe.exit_code, 1);
    EXPECT_NE(probe.err.find("Unsupported index version"), std::string::npos) << probe.err;
}
