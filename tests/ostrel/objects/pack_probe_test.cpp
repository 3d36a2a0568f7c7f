// repo_probe cat-file, rev-list and diff-tree beside git on one history stored every way git
// stores objects: loose, fully repacked, with long delta chains, with the 64-bit offset table,
// spread over several packs, fetched as a thin pack, and borrowed through alternates.
#include "support/git_fixture.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

using test_support::git_ok;
using test_support::temp_dir;
using test_support::write_file;

using test_support::split_lines;

namespace {

std::string probe(const std::vector<std::string>& arguments, const std::string& input = "") {
    const auto out = test_support::repo_probe(arguments, {}, input);
    EXPECT_EQ(out.exit_code, 0) << out.err;
    return out.out;
}

void commit(const std::string& work, const std::string& message) {
    git_ok(work, {"add", "-A"});
    git_ok(work, {"commit", "-q", "--allow-empty", "-m", message});
}

// A history with renames, copies, type and mode changes, a submodule entry, deep trees, names
// that git quotes, a merge, and one file grown over many versions (long delta chains).
void make_history(const std::string& work) {
    namespace fs = std::filesystem;
    std::vector<std::string> big_lines;
    for (int i = 0; i < 400; ++i)
        big_lines.push_back("line " + std::to_string(i) +
                            " of a file that is long enough to be worth a delta");
    const auto joined = [&] {
        std::string text;
        for (const std::string& line : big_lines)
            text += line + "\n";
        return text;
    };
    std::string big = joined();
    write_file(work + "/big.txt", big);
    write_file(work + "/a/b/c/d/e/f/deep.txt", "deep\n");
    write_file(work + "/script.sh", "echo hi\n");
    write_file(work + "/caf\xc3\xa9 \"q\".txt", "quoted name\n");
    write_file(work + "/empty", "");
    commit(work, "start");

    for (int version = 0; version < 40; ++version) {
        // Each version changes other lines, so the nearest version is the best delta base and the
        // versions form one long chain.
        for (int line = version * 5; line < version * 5 + 5; ++line)
            big_lines[line] =
                "changed in version " + std::to_string(version) + ": " + big_lines[line].substr(0, 20);
        write_file(work + "/big.txt", joined());
        write_file(work + "/a/b/c/d/e/f/deep.txt", "deep " + std::to_string(version) + "\n");
        commit(work, "version " + std::to_string(version));
    }

    fs::permissions(work + "/script.sh", fs::perms::owner_exec, fs::perm_options::add);
    std::filesystem::create_directories(work + "/moved");
    git_ok(work, {"mv", "big.txt", "moved/big-renamed.txt"});
    commit(work, "mode change and rename");

    std::string copy = test_support::read_file(work + "/moved/big-renamed.txt");
    write_file(work + "/copy-of-big.txt", copy + "one more line\n");
    fs::remove(work + "/script.sh");
    fs::create_symlink("moved/big-renamed.txt", work + "/script.sh");
    fs::remove_all(work + "/a/b");
    write_file(work + "/a/b", "a file where a directory was\n");
    const std::string head = git_ok(work, {"rev-parse", "HEAD"}).substr(0, 40);
    git_ok(work, {"add", "-A"});
    // A gitlink with no checkout behind it: committed straight from the index.
    git_ok(work, {"update-index", "--add", "--cacheinfo", "160000," + head + ",sub"});
    git_ok(work, {"commit", "-q", "-m", "type changes, copy and submodule"});

    git_ok(work, {"checkout", "-q", "-b", "side", "HEAD~3"});
    write_file(work + "/side.txt", "side\n");
    commit(work, "side");
    git_ok(work, {"checkout", "-q", "main"});
    git_ok(work, {"merge", "-q", "--no-ff", "-m", "merge", "side"});
    write_file(work + "/side.txt", "side changed\n");
    git_ok(work, {"rm", "-q", "--cached", "sub"});
    git_ok(work, {"rm", "-q", "empty"});
    write_file(work + "/other-empty", "");
    git_ok(work, {"add", "side.txt", "other-empty"});
    git_ok(work, {"commit", "-q", "-m", "after merge"});
}

// The engine lists a change of kind (file to link, link to submodule) as the old entry's
// deletion followed by the new one's addition; git prints one line with status T.
std::string split_type_changes(const std::string& text) {
    std::string out;
    const std::string zero_mode = "000000", zero_id(40, '0');
    for (const std::string& line : split_lines(text)) {
        // ":MMMMMM MMMMMM <40> <40> T\tpath"
        if (line.size() > 99 && line.compare(97, 2, "T\t") == 0) {
            const std::string old_mode = line.substr(1, 6), new_mode = line.substr(8, 6);
            const std::string old_id = line.substr(15, 40), new_id = line.substr(56, 40),
                              path = line.substr(99);
            out += ":" + old_mode + " " + zero_mode + " " + old_id + " " + zero_id + " D\t" + path + "\n";
            out += ":" + zero_mode + " " + new_mode + " " + zero_id + " " + new_id + " A\t" + path + "\n";
            continue;
        }
        out += line + "\n";
    }
    return out;
}

// Every object git can read (alternates included) goes through cat-file; every branch through
// rev-list; every commit against its first parent through diff-tree, with and without renames.
void expect_probe_equals_git(const std::string& repository, const std::string& label) {
    SCOPED_TRACE(label);
    const std::string ids =
        git_ok(repository, {"cat-file", "--batch-all-objects", "--batch-check=%(objectname)"});
    ASSERT_FALSE(ids.empty());
    EXPECT_TRUE(git_ok(repository, {"cat-file", "--batch"}, ids) == probe({"cat-file", repository}, ids));
    const std::string missing = std::string(40, 'e') + "\n";
    EXPECT_EQ(probe({"cat-file", repository}, missing), git_ok(repository, {"cat-file", "--batch"}, missing));

    const std::string heads = git_ok(repository, {"for-each-ref", "--format=%(objectname)", "refs/heads"});
    std::vector<std::string> arguments = {"rev-list", repository};
    for (const std::string& head : split_lines(heads))
        arguments.push_back(head);
    std::vector<std::string> git_arguments = {"rev-list", "--parents"};
    git_arguments.insert(git_arguments.end(), arguments.begin() + 2, arguments.end());
    std::vector<std::string> expected = split_lines(git_ok(repository, git_arguments));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(split_lines(probe(arguments)), expected);

    // The newest commits hold every kind of change; the older ones are versions of one file.
    for (const std::string& line :
         split_lines(git_ok(repository, {"rev-list", "--parents", "--all", "-n", "7"}))) {
        if (line.size() < 81)
            continue;
        const std::string child = line.substr(0, 40), parent = line.substr(41, 40);
        EXPECT_EQ(probe({"diff-tree", repository, parent, child}),
                  split_type_changes(git_ok(repository, {"diff-tree", "-r", "--no-renames", parent, child})))
            << parent << ".." << child;
        // Same changes and same rename pairs; the similarity figure is the engine's own.
        const auto without_scores = [](const std::string& text) {
            std::multiset<std::string> result;
            for (std::string line : split_lines(text)) {
                const size_t status = line.find(' ', 1 + 7 + 7 + 41 + 40);
                if (status != std::string::npos && line[status + 1] == 'R')
                    line.replace(status + 2, 3, "");
                result.insert(line);
            }
            return result;
        };
        EXPECT_EQ(
            without_scores(probe({"diff-tree", "-M", repository, parent, child})),
            without_scores(split_type_changes(git_ok(repository, {"diff-tree", "-r", "-M", parent, child}))))
            << parent << ".." << child;
    }
}

class pack_probe : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new temp_dir();
        origin_ = *folder_ / "origin";
        git_ok(folder_->path(), {"init", "-q", "origin"});
        git_ok(origin_, {"config", "gc.auto", "0"});
        make_history(origin_);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // A full copy of the origin under a new name, objects and all.
    static std::string copy_of(const std::string& name) {
        const std::string path = *folder_ / name;
        std::filesystem::copy(origin_, path, std::filesystem::copy_options::recursive);
        return path;
    }

    static temp_dir* folder_;
    static std::string origin_;
};

temp_dir* pack_probe::folder_ = nullptr;
std::string pack_probe::origin_;

TEST_F(pack_probe, loose_objects) {
    expect_probe_equals_git(origin_, "loose");
}

TEST_F(pack_probe, one_pack_and_long_delta_chains) {
    const std::string repository = copy_of("chains");
    git_ok(repository, {"repack", "-adfq", "--window=250", "--depth=250"});
    // The grown file is stored as a chain of deltas far deeper than a default repack makes.
    std::string index_path;
    for (const auto& file : std::filesystem::directory_iterator(repository + "/.git/objects/pack"))
        if (file.path().extension() == ".idx")
            index_path = file.path().string();
    const std::string verify = git_ok(repository, {"verify-pack", "-v", index_path});
    EXPECT_NE(verify.find("chain length = 30:"), std::string::npos)
        << verify.substr(verify.rfind("non delta"));
    expect_probe_equals_git(repository, "chains");
}

TEST_F(pack_probe, large_offset_table) {
    const std::string repository = copy_of("large-offsets");
    git_ok(repository, {"repack", "-adq"});
    // Every offset above 0x40 goes through the 64-bit table.
    const std::string objects = git_ok(repository, {"rev-list", "--objects", "--all"});
    const std::string pack = repository + "/.git/objects/pack";
    const std::string made = *folder_ / "large-offset-pack";
    std::filesystem::create_directories(made);
    git_ok(repository, {"pack-objects", "-q", "--index-version=2,0x40", made + "/pack"}, objects);
    std::filesystem::remove_all(pack);
    std::filesystem::rename(made, pack);
    expect_probe_equals_git(repository, "large offsets");
}

TEST_F(pack_probe, several_packs_and_loose_objects) {
    const std::string repository = copy_of("several");
    git_ok(repository, {"repack", "-adq"});
    write_file(repository + "/later.txt", "later\n");
    commit(repository, "later");
    git_ok(repository, {"repack", "-dq"});
    write_file(repository + "/loose.txt", "still loose\n");
    commit(repository, "loose");
    expect_probe_equals_git(repository, "several packs");
}

TEST_F(pack_probe, thin_pack_fetched_and_alternates) {
    const std::string clone = *folder_ / "clone";
    git_ok(folder_->path(), {"clone", "-q", "--no-local", "--bare", origin_, clone});
    const std::string work = copy_of("grown");
    write_file(work + "/big-2.txt", test_support::read_file(work + "/moved/big-renamed.txt") + "grown\n");
    commit(work, "grown");
    // A fetch sends a thin pack (deltas against objects the clone has), completed on arrival.
    git_ok(clone, {"config", "transfer.unpackLimit", "1"});
    git_ok(clone, {"fetch", "-q", "--no-auto-gc", work, "main:main"});
    expect_probe_equals_git(clone, "thin");

    const std::string shared = *folder_ / "shared";
    git_ok(folder_->path(), {"clone", "-q", "--shared", origin_, shared});
    write_file(shared + "/own.txt", "only in the borrowing clone\n");
    commit(shared, "own");
    git_ok(shared, {"repack", "-dlq"});
    expect_probe_equals_git(shared, "alternates");
}

} // namespace
