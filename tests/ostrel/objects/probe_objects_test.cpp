// repo_probe cat-file against `git cat-file --batch` on loose objects of every kind.
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace test_support;

namespace {

// Builds a scratch repository holding blobs, trees, commits and tags in unusual shapes, then feeds
// one list of names to both repo_probe and git and requires byte-identical batch output. Git
// itself is the oracle, so no expected object text is written down here. A second test covers a
// directory that holds no repository.
const char signed_commit[] = "tree 4b825dc642cb6eb9a060e54bf8d69288fbee4904\n"
                             "author A U Thor <a@example.com> 1700000000 +0100\n"
                             "committer C O Mitter <c@example.com> 1700000100 -0700\n"
                             "encoding ISO-8859-1\n"
                             "gpgsig -----BEGIN PGP SIGNATURE-----\n"
                             " \n"
                             " iQEzBAABCAAdFiEE\n"
                             " -----END PGP SIGNATURE-----\n"
                             "x-extra a header git does not know\n"
                             "\n"
                             "Signed commit\n";

command_output probe_cat_file(const std::string& dir, const std::string& input) {
    return repo_probe({"cat-file", dir}, {}, input);
}

} // namespace

TEST(probe_objects, cat_file_equals_git_on_every_kind_of_loose_object) {
    git_repository repo;
    // Automatic gc could pack the objects midway, and the "packs: 0" assertion below would then
    // fail.
    repo.git({"config", "gc.auto", "0"});
    repo.write("a.txt", "alpha\n");
    repo.write("empty", "");
    // The explicit length, 3 + 6 + 1 = 10, keeps both NUL bytes; a plain literal would end at the
    // first.
    repo.write("bin", std::string("\0\1\2binary\0", 10));
    repo.write("big", std::string(2 << 20, 'b') + "\n");
    repo.write("dir/inner/deep.txt", "deep\n");
    repo.write("run.sh", "#!/bin/sh\n");
    repo.git({"add", "."});
    repo.git({"update-index", "--chmod=+x", "run.sh"});
    const std::string blob = repo.git({"rev-parse", ":a.txt"}).substr(0, 40);
    // Cacheinfo writes tree entries of modes 120000 and 160000 straight into the index, with no
    // symlink or submodule on disk.
    repo.git({"update-index", "--add", "--cacheinfo", "120000," + blob + ",link"});
    repo.git({"update-index", "--add", "--cacheinfo", "160000," + std::string(40, '5') + ",module"});
    repo.git({"commit", "-q", "-m", "root"});
    repo.git({"branch", "side"});
    repo.git({"branch", "third"});
    // Main must move past the branch point too, so that the merge below cannot fast-forward and
    // records three parents. Each branch touches its own file, which avoids conflicts.
    repo.write("a.txt", "alpha 2\n");
    repo.commit_all("main change");
    repo.git({"checkout", "-q", "side"});
    repo.write("s.txt", "side\n");
    repo.commit_all("side change");
    repo.git({"checkout", "-q", "third"});
    repo.write("t.txt", "third\n");
    repo.commit_all("third change");
    repo.git({"checkout", "-q", "main"});
    repo.git({"merge", "-q", "-m", "octopus merge", "side", "third"});
    repo.git({"tag", "-a", "-m", "annotated\n\nwith a body", "v1"});
    repo.git({"tag", "-a", "-m", "tag of a tag", "v1-outer", "v1"});
    // No ref reaches this commit; --batch-all-objects lists it all the same.
    repo.git({"hash-object", "-t", "commit", "-w", "--stdin"}, signed_commit);

    const std::string objects =
        repo.git({"cat-file", "--batch-all-objects", "--batch-check=%(objectname)", "--unordered"});
    ASSERT_NE(repo.git({"count-objects", "-v"}).find("packs: 0"), std::string::npos);
    // Two names that resolve to nothing come last, so the replies for missing objects are compared
    // as well.
    const std::string input = objects + std::string(40, '7') + "\nnot-an-id\n";

    const command_output probe = probe_cat_file(repo.path(), input);
    ASSERT_EQ(probe.exit_code, 0) << probe.err;
    const std::string expected = git(repo.path(), {"cat-file", "--batch"}, input).out;
    EXPECT_EQ(probe.out.size(), expected.size());
    // EXPECT_EQ would print megabytes on a mismatch, as one blob alone is 2 MiB.
    EXPECT_TRUE(probe.out == expected) << "the probe's --batch output differs from git's";
    EXPECT_EQ(probe.err, "");
}

TEST(probe_objects, cat_file_reports_a_missing_repository) {
    temp_dir dir;
    // With empty input, the exit code can only come from opening the directory.
    const command_output probe = probe_cat_file(dir.path(), "");
    EXPECT_EQ(probe.exit_code, 2);
}
