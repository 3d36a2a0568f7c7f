// repo_probe blame beside git blame on linear histories, merges and histories with renames, and
// moved-line detection over a real repository.
#include "core/memory/memory_arena.h"
#include "ostrel/blame/blame_object_store.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/layout/repository_files.h"
#include "ostrel/objects/object_cache.h"
#include "ostrel/objects/object_store.h"
#include "support/diff_test_text.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>

namespace {

using test_support::git_repository;

// git blame --line-porcelain as "<commit> <path> <line>" per line.
std::string git_blame_origins(const git_repository& repo, const std::string& path) {
    const std::string porcelain =
        repo.git({"blame", "--line-porcelain", "--no-indent-heuristic", "--", path});
    std::istringstream in(porcelain);
    std::string line, out, commit, original_line;
    while (std::getline(in, line)) {
        if (line.size() > 41 && line[40] == ' ' && line.find_first_not_of("0123456789abcdef") == 40) {
            commit = line.substr(0, 40);
            original_line = line.substr(41, line.find(' ', 41) - 41);
        } else if (line.compare(0, 9, "filename ") == 0) {
            out += commit + " " + line.substr(9) + " " + original_line + "\n";
        }
    }
    return out;
}

std::string probe_blame(const git_repository& repo, const std::string& path) {
    const auto out = test_support::repo_probe({"blame", repo.path(), path});
    EXPECT_EQ(out.exit_code, 0) << out.err;
    return out.out;
}

// A linear history of random edits of one file (with and without a final line feed), beside
// another file changed now and then; the seed makes the history.
void expect_linear_history_blame_equals_git(unsigned seed, int functions, int steps) {
    std::mt19937 random(seed);
    git_repository repo;
    std::vector<std::string> lines = diff_test::source_like_lines(random, functions);
    repo.write("src/file.c", diff_test::join_lines(lines));
    repo.write("other.txt", "unrelated\n");
    repo.commit_all("first");
    for (int step = 0; step < steps; ++step) {
        lines =
            diff_test::edit_lines(lines, random, 1 + int(random() % 4), "step" + std::to_string(step) + " ");
        repo.write("src/file.c", diff_test::join_lines(lines, step % 5 != 4));
        if (step % 3 == 0)
            repo.write("other.txt", "unrelated " + std::to_string(step) + "\n");
        repo.commit_all("step " + std::to_string(step));
    }
    EXPECT_EQ(probe_blame(repo, "src/file.c"), git_blame_origins(repo, "src/file.c"))
        << "seed " << seed << ", " << functions << " functions, " << steps << " steps";
}

TEST(blame_probe, linear_history_origins_equal_git_blame) {
    expect_linear_history_blame_equals_git(5150, 12, 12);
    // git compares versions without context, and such a comparison leaves out the files' common
    // end in whole blocks of 1024 bytes: an eight-line block inserted beside two copies of itself
    // then lands higher than in the whole file.
    expect_linear_history_blame_equals_git(7321, 9, 12);
}

// Many more seeds when CORVANE_BLAME_SEEDS names how many (from CORVANE_BLAME_FIRST_SEED, 1 by
// default); a few in every run.
TEST(blame_probe, linear_histories_of_many_seeds_equal_git_blame) {
    const char* count_text = std::getenv("CORVANE_BLAME_SEEDS");
    const char* first_text = std::getenv("CORVANE_BLAME_FIRST_SEED");
    const unsigned count = count_text ? unsigned(std::strtoul(count_text, nullptr, 10)) : 6;
    const unsigned first = first_text ? unsigned(std::strtoul(first_text, nullptr, 10)) : 1;
    for (unsigned seed = first; seed < first + count; ++seed)
        expect_linear_history_blame_equals_git(seed, 2 + int(seed % 11), 6 + int(seed % 11));
}

TEST(blame_probe, origins_follow_renames_as_git_blame_does) {
    git_repository repo;
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + " of the file that moves around\n";
    repo.write("docs/old.txt", text);
    repo.write("src/other.txt", "a neighbour in the folder the file moves to\n");
    repo.commit_all("add");
    std::vector<std::string> lines = diff_test::split_lines(text);
    lines[3] = "changed before the first move";
    repo.write("docs/old.txt", diff_test::join_lines(lines));
    repo.commit_all("edit");
    repo.git({"mv", "docs/old.txt", "middle.txt"});
    repo.commit_all("move unchanged");
    lines[20] = "changed in the commit that moves it again";
    lines.push_back("appended while moving");
    repo.git({"mv", "middle.txt", "src/new.txt"});
    repo.write("src/new.txt", diff_test::join_lines(lines));
    repo.commit_all("move and edit");
    lines[30] = "changed after the moves";
    repo.write("src/new.txt", diff_test::join_lines(lines));
    repo.commit_all("edit again");
    EXPECT_EQ(probe_blame(repo, "src/new.txt"), git_blame_origins(repo, "src/new.txt"));
}

// Commits come from git's commit-graph file where it has them and from their objects where it
// does not (written after it); a damaged file is not used at all.
TEST(blame_probe, origins_are_the_same_with_a_stale_or_damaged_commit_graph) {
    const unsigned seed = 5150;
    std::mt19937 random(seed);
    git_repository repo({"-b", "main"});
    std::vector<std::string> lines = diff_test::source_like_lines(random, 12);
    repo.write("src/deep/file.c", diff_test::join_lines(lines));
    repo.commit_all("first");
    for (int step = 0; step < 12; ++step) {
        if (step == 6)
            repo.git({"commit-graph", "write", "--reachable"});
        repo.git({"checkout", "-q", "-B", "side"});
        repo.write("src/other/unrelated.txt", std::to_string(step) + "\n");
        repo.commit_all("side " + std::to_string(step));
        repo.git({"checkout", "-q", "main"});
        lines =
            diff_test::edit_lines(lines, random, 1 + int(random() % 4), "main" + std::to_string(step) + " ");
        repo.write("src/deep/file.c", diff_test::join_lines(lines));
        repo.commit_all("main " + std::to_string(step));
        repo.git({"merge", "-q", "--no-edit", "side"});
    }
    const std::string expected = git_blame_origins(repo, "src/deep/file.c");
    EXPECT_EQ(probe_blame(repo, "src/deep/file.c"), expected);

    const std::string graph = repo / ".git/objects/info/commit-graph";
    chmod(graph.c_str(), 0644);
    std::fstream file(graph, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(200);
    file.put('\x5a');
    file.close();
    EXPECT_EQ(probe_blame(repo, "src/deep/file.c"), expected);
}

// A shallow fetch cuts the history at its boundary: git blames the boundary commits for every
// line older than they are, whatever the objects past them or a commit-graph file written while
// the history was whole say.
TEST(blame_probe, a_shallow_boundary_takes_the_older_lines_as_git_blame_does) {
    git_repository source({"-b", "main"});
    for (int step = 0; step < 8; ++step) {
        std::string text;
        for (int line = 0; line <= step; ++line)
            text += "line " + std::to_string(line) + " of step " + std::to_string(std::min(line + 1, step)) +
                    "\n";
        source.write("f.txt", text);
        source.commit_all("step " + std::to_string(step));
    }
    git_repository clone({"-b", "main"});
    clone.git({"pull", "-q", source.path(), "main"});
    clone.git({"commit-graph", "write", "--reachable"});
    clone.git({"fetch", "-q", "--depth", "3", source.path(), "main"});
    ASSERT_EQ(clone.git({"rev-list", "--count", "HEAD"}), "3\n");
    const std::string expected = git_blame_origins(clone, "f.txt");
    EXPECT_NE(expected.find(clone.git({"rev-parse", "HEAD~2"}).substr(0, 40)), std::string::npos) << expected;
    EXPECT_EQ(probe_blame(clone, "f.txt"), expected);
}

// A merge whose result differs from both sides: a line both sides kept goes to the first parent,
// and when a side holds the merge's very version, that side takes every line.
TEST(blame_probe, merges_hand_shared_lines_to_the_first_parent_as_git_blame_does) {
    git_repository repo({"-b", "main"});
    repo.write("f.txt", "a\nb\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "side"});
    repo.write("f.txt", "a\nshared\nb\nside\n");
    repo.commit_all("side adds shared");
    repo.git({"checkout", "-q", "main"});
    repo.write("f.txt", "a\nshared\nb\nmain\n");
    repo.commit_all("main adds shared");
    repo.git({"merge", "-q", "--no-edit", "--no-ff", "-s", "ours", "side"});
    repo.write("f.txt", "a\nshared\nb\nmain\nside\n");
    repo.commit_all("both ends");
    EXPECT_EQ(probe_blame(repo, "f.txt"), git_blame_origins(repo, "f.txt"));

    // The second side reaches the same version as the merge: it takes the lines from there,
    // though the first side keeps the shared line too.
    repo.git({"checkout", "-q", "side"});
    repo.write("f.txt", "a\nshared\nb\nmain\nside\nend\n");
    repo.commit_all("side ends");
    repo.git({"checkout", "-q", "main"});
    repo.write("f.txt", "a\nshared\nb\nmain\nside\nmain end\n");
    repo.commit_all("main ends");
    repo.git({"merge", "-q", "--no-edit", "-s", "ours", "side"});
    repo.write("f.txt", "a\nshared\nb\nmain\nside\nend\n");
    repo.git({"commit", "-q", "-a", "--amend", "--no-edit"});
    EXPECT_EQ(probe_blame(repo, "f.txt"), git_blame_origins(repo, "f.txt"));
}

// Side branches that edit the file apart (or leave it alone), joined into main by merges that keep
// one side's version, join our first half to their second half, or edit on top of that; the seed
// makes the history.
void expect_merge_history_blame_equals_git(unsigned seed) {
    std::mt19937 random(seed);
    git_repository repo({"-b", "main"});
    std::vector<std::string> lines = diff_test::source_like_lines(random, 3 + int(seed % 6));
    repo.write("f.c", diff_test::join_lines(lines));
    repo.write("other.txt", "0\n");
    repo.commit_all("base");
    const auto add_commits = [&](std::vector<std::string>& text, const std::string& tag, int count) {
        for (int c = 0; c < count; ++c) {
            const std::string name = tag + std::to_string(c);
            if (random() % 4 == 0)
                repo.write("other.txt", name + "\n");
            else
                text = diff_test::edit_lines(text, random, 1 + int(random() % 3), name + " ");
            repo.write("f.c", diff_test::join_lines(text));
            repo.commit_all(name);
        }
    };
    for (int round = 0; round < 4; ++round) {
        const std::string side = "side" + std::to_string(round);
        repo.git({"checkout", "-q", "-b", side});
        std::vector<std::string> theirs = lines;
        add_commits(theirs, side + ".", 1 + int(random() % 3));
        repo.git({"checkout", "-q", "main"});
        std::vector<std::string> ours = lines;
        add_commits(ours, "main" + std::to_string(round) + ".", int(random() % 3));
        repo.git({"merge", "-q", "--no-ff", "--no-commit", "-s", "ours", side});
        const unsigned kind = random() % 4;
        std::vector<std::string> merged = kind == 1 ? theirs : ours;
        if (kind >= 2) {
            merged.resize(ours.size() / 2);
            merged.insert(merged.end(), theirs.begin() + long(theirs.size() / 2), theirs.end());
            if (kind == 3)
                merged = diff_test::edit_lines(merged, random, 1, "merge" + std::to_string(round) + " ");
        }
        repo.write("f.c", diff_test::join_lines(merged));
        repo.commit_all("merge " + side);
        lines = merged;
    }
    EXPECT_EQ(probe_blame(repo, "f.c"), git_blame_origins(repo, "f.c")) << "seed " << seed;
}

// A few seeds in every run; CORVANE_BLAME_SEEDS and CORVANE_BLAME_FIRST_SEED ask for others.
TEST(blame_probe, merge_histories_of_many_seeds_equal_git_blame) {
    const char* count_text = std::getenv("CORVANE_BLAME_SEEDS");
    const char* first_text = std::getenv("CORVANE_BLAME_FIRST_SEED");
    const unsigned count = count_text ? unsigned(std::strtoul(count_text, nullptr, 10)) : 3;
    const unsigned first = first_text ? unsigned(std::strtoul(first_text, nullptr, 10)) : 1;
    for (unsigned seed = first; seed < first + count; ++seed)
        expect_merge_history_blame_equals_git(seed);
}

TEST(blame_probe, empty_files_and_missing_paths) {
    git_repository repo;
    repo.write("empty", "");
    repo.write("one", "only line");
    repo.commit_all("add");
    EXPECT_EQ(probe_blame(repo, "empty"), "");
    EXPECT_EQ(probe_blame(repo, "one"), git_blame_origins(repo, "one"));
    const auto missing = test_support::repo_probe({"blame", repo.path(), "nothing-here"});
    EXPECT_EQ(missing.exit_code, 1);
}

TEST(moved_lines, finds_a_block_moved_within_a_file_of_a_real_repository) {
    git_repository repo;
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i)
        lines.push_back("    result += transform_" + std::to_string(i) + "(values[" + std::to_string(i) +
                        "]);");
    repo.write("f.cpp", diff_test::join_lines(lines));
    repo.commit_all("add");
    std::vector<std::string> moved(lines.begin(), lines.begin() + 2);
    moved.insert(moved.end(), lines.begin() + 10, lines.end());
    moved.insert(moved.end(), lines.begin() + 2, lines.begin() + 10);
    moved[0] = "// edited in place";
    repo.write("f.cpp", diff_test::join_lines(moved));
    repo.commit_all("move a block");

    ostrel::posix_file_system fs;
    memory_arena arena{4096, 65536};
    ostrel::object_directory listing{repo / ".git", {}};
    std::vector<substring> folders;
    ostrel::list_repository_tree(fs, listing.path, listing.files, folders, arena);
    SP<ostrel::object_store> store = make_sp<ostrel::object_store>(&fs);
    store->scan_packs({listing});
    const std::string head_hex = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    const ostrel::object_id head = ostrel::object_id_from_hex(head_hex.data(), head_hex.data() + 40);

    ostrel::object_cache cache;
    auto detected = ostrel::find_moved_lines(*store, &cache, nullptr, "f.cpp", head, nullptr);
    ASSERT_TRUE(detected.ok()) << detected.error().message;
    const std::vector<ostrel::moved_line_source>& found = detected.value();
    ASSERT_EQ(found.size(), 31u);
    EXPECT_EQ(found[0].path, "");
    for (uint64_t i = 0; i < 8; ++i) {
        EXPECT_EQ(found[22 + i].path, "f.cpp") << i;
        EXPECT_EQ(found[22 + i].line, 2 + i) << i;
    }
}

// One flipped bit in an old version of the file: git stops, and so does blame, naming the cause,
// the object and its file, instead of crediting the old lines to a later commit.
TEST(blame_probe, a_damaged_old_version_stops_blame_with_its_cause) {
    git_repository repo;
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back("original line " + std::to_string(i));
    repo.write("f.txt", diff_test::join_lines(lines));
    repo.commit_all("first");
    const std::string old_blob = repo.git({"rev-parse", "HEAD:f.txt"}).substr(0, 40);
    lines[3] = "changed line";
    repo.write("f.txt", diff_test::join_lines(lines));
    repo.commit_all("second");
    lines.push_back("added line");
    repo.write("f.txt", diff_test::join_lines(lines));
    repo.commit_all("third");

    const std::string path = repo / (".git/objects/" + old_blob.substr(0, 2) + "/" + old_blob.substr(2));
    std::string bytes = test_support::read_file(path);
    bytes.back() ^= 1; // the stream's checksum
    chmod(path.c_str(), 0644);
    test_support::write_file(path, bytes);

    EXPECT_NE(test_support::git(repo.path(), {"blame", "--", "f.txt"}).exit_code, 0);
    const auto out = test_support::repo_probe({"blame", repo.path(), "f.txt"});
    EXPECT_EQ(out.exit_code, 2);
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(out.err, "Unable to read object (object " + old_blob + " in " + path + ")\n");
}

} // namespace
