// Commit-graph files git wrote, single and split into a chain, read beside git's own answers; and
// files damaged so that trusting them would hand out wrong parents or read past the data.
#include "ostrel/objects/commit_graph_file.h"

#include "core/memory/memory_arena.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/layout/repository_files.h"
#include "ostrel/objects/object_store.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <tomcrypt.h>

using namespace ostrel;
using test_support::git_repository;

namespace commit_graph_file_test {

// Makes repositories with real git, has git write their commit-graph, and checks what the reader
// says against git log. In the first test make_history grows the commits, graph_of loads the graph
// through an object_store, and expect_graph_equals_git compares it commit by commit, first for a
// single file and then for a chain. The second test takes one good file's bytes, finds the parts
// to edit with chunk_offset, and expects from_bytes to refuse each damaged copy. An edit meant to
// get past the checksum has to be followed by seal, since any change to the bytes makes the old
// checksum stale.
object_id id_of(const std::string& hex) {
    return object_id_from_hex(hex.data(), hex.data() + 40);
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// A history with merges of two and of three parents; every commit stays on a branch.
void make_history(const git_repository& repo, int rounds, const std::string& label) {
    // An even round adds four commits (side, third, main and one merge with three parents), an odd
    // round five (two merges of two parents each). Four rounds after the start commit thus give 1
    // + 4 + 5 + 4 + 5 = 19 commits.
    for (int i = 0; i < rounds; ++i) {
        // HEAD is on main when a round begins, so -B moves side to main's tip. The old side
        // commits stay reachable because the last round merged them.
        repo.git({"checkout", "-q", "-B", "side"});
        repo.write("side.txt", label + " side " + std::to_string(i) + "\n");
        repo.commit_all(label + " side " + std::to_string(i));
        repo.git({"checkout", "-q", "-B", "third", "main"});
        repo.write("third.txt", label + " third " + std::to_string(i) + "\n");
        repo.commit_all(label + " third " + std::to_string(i));
        repo.git({"checkout", "-q", "main"});
        // Main needs a commit of its own here, or merging side would only fast-forward and make no
        // merge commit. The three branches write different files, so the merges cannot conflict.
        repo.write("main.txt", label + " main " + std::to_string(i) + "\n");
        repo.commit_all(label + " main " + std::to_string(i));
        if (i % 2 == 0) {
            repo.git({"merge", "-q", "--no-edit", "side", "third"});
        } else {
            repo.git({"merge", "-q", "--no-edit", "side"});
            repo.git({"merge", "-q", "--no-edit", "third"});
        }
    }
}

// The store's view of the repository's graph file, as a rescan lists it.
SP<const commit_graph_file> graph_of(const git_repository& repo) {
    posix_file_system fs;
    memory_arena arena{4096, 65536};
    object_directory listing{repo / ".git", {}};
    std::vector<substring> folders;
    // The listing has to be filled before scan_packs, which finds the graph through it. Callers
    // use the result after the store, arena and file system here are gone, so the graph must not
    // depend on them.
    list_repository_tree(fs, listing.path, listing.files, folders, arena);
    object_store store(&fs);
    store.scan_packs({listing});
    return store.commit_graph();
}

// Every commit git lists, compared with the file: tree, parents in order and commit time.
void expect_graph_equals_git(const git_repository& repo, const commit_graph_file& graph) {
    // Parents come last in the format because their number varies: the loop below reads whatever
    // is left on the line, which is nothing for the first commit.
    std::istringstream listed(repo.git({"log", "--all", "--format=%H %T %ct %P"}));
    std::string line;
    uint32_t commits = 0;
    std::vector<uint32_t> parents;
    while (std::getline(listed, line)) {
        std::istringstream fields(line);
        std::string commit, tree;
        int64_t time = 0;
        fields >> commit >> tree >> time;
        uint32_t position = 0;
        ASSERT_TRUE(graph.find(id_of(commit), position)) << commit;
        EXPECT_EQ(graph.id_at(position), id_of(commit));
        const commit_graph_entry entry = graph.entry_at(position);
        EXPECT_EQ(entry.tree, id_of(tree)) << commit;
        EXPECT_EQ(entry.commit_time, time) << commit;
        // The vector is reused for each commit, so parents_at must replace its contents; appending
        // would make the comparison fail from the second commit that has parents.
        graph.parents_at(position, parents);
        std::vector<object_id> got, expected;
        for (uint32_t parent : parents)
            got.push_back(graph.id_at(parent));
        for (std::string parent; fields >> parent;)
            expected.push_back(id_of(parent));
        EXPECT_EQ(got, expected) << commit;
        EXPECT_EQ(entry.parent_count, expected.size()) << commit;
        ++commits;
    }
    // The loop only proves that git's commits are in the graph; equal counts rule out extra ones.
    // For a chain the count has to cover both layers.
    EXPECT_EQ(graph.count(), commits);
    // A tree id is a real object but not a commit, so a lookup must miss.
    uint32_t position = 0;
    EXPECT_FALSE(graph.find(id_of(trimmed(repo.git({"rev-parse", "HEAD^{tree}"}))), position));
}

TEST(commit_graph_file, single_files_and_chains_read_as_git_wrote_them) {
    git_repository repo({"-b", "main"});
    repo.write("main.txt", "start\n");
    repo.commit_all("start");
    EXPECT_FALSE(graph_of(repo)) << "no file yet";

    make_history(repo, 4, "first");
    repo.git({"commit-graph", "write", "--reachable"});
    SP<const commit_graph_file> single = graph_of(repo);
    ASSERT_TRUE(single);
    expect_graph_equals_git(repo, *single);

    // A chain of two layers: positions in the newer layer count on from the base's.
    std::filesystem::remove(repo / ".git/objects/info/commit-graph");
    repo.git({"commit-graph", "write", "--reachable", "--split"});
    make_history(repo, 3, "second");
    // Without no-merge git could fold the layers together: 13 new commits, doubled by the default
    // size multiple, outweigh the base's 19.
    repo.git({"commit-graph", "write", "--reachable", "--split=no-merge"});
    std::ifstream chain(repo / ".git/objects/info/commit-graphs/commit-graph-chain");
    std::string layer;
    int layers = 0;
    while (std::getline(chain, layer))
        ++layers;
    // The chain file names one layer per line. With fewer than two, no parent would cross from one
    // layer to the other.
    ASSERT_EQ(layers, 2);
    SP<const commit_graph_file> split = graph_of(repo);
    ASSERT_TRUE(split);
    expect_graph_equals_git(repo, *split);
}

// Big-endian helpers for editing a file's bytes in place.
uint32_t be32(const uint8_t* at) {
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
}

void put_be32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The offset of a chunk's data.
size_t chunk_offset(const std::vector<uint8_t>& bytes, const char* name) {
    // Byte 6 holds the number of chunks. The table starts at byte 8 with 12 bytes an entry, a
    // 4-byte name and an 8-byte offset, so the third entry is at 8 + 24 = 32.
    for (size_t i = 0; i < bytes[6]; ++i) {
        const uint8_t* entry = bytes.data() + 8 + 12 * i;
        if (std::memcmp(entry, name, 4) == 0)
            return static_cast<size_t>((uint64_t(be32(entry + 4)) << 32) | be32(entry + 8));
    }
    // Zero can mean "not found" because the header lies there, never a chunk.
    return 0;
}

// Writes a valid checksum after an edit, so that only the structure checks can refuse it.
void seal(std::vector<uint8_t>& bytes) {
    // The last 20 bytes are the SHA-1 of everything before them, so the data must be at least that
    // long.
    hash_state state;
    sha1_init(&state);
    sha1_process(&state, bytes.data(), static_cast<unsigned long>(bytes.size() - 20));
    sha1_done(&state, bytes.data() + bytes.size() - 20);
}

TEST(commit_graph_file, damaged_files_are_refused_rather_than_trusted) {
    git_repository repo({"-b", "main"});
    repo.write("main.txt", "start\n");
    repo.commit_all("start");
    make_history(repo, 2, "only");
    repo.git({"commit-graph", "write", "--reachable"});
    std::ifstream in(repo / ".git/objects/info/commit-graph", std::ios::binary);
    const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The untouched bytes must load, or the refusals below would prove nothing about the edits.
    ASSERT_TRUE(commit_graph_file::from_bytes(good).ok());
    const size_t data = chunk_offset(good, "CDAT");
    const size_t fanout = chunk_offset(good, "OIDF");
    ASSERT_NE(data, 0u);
    ASSERT_NE(fanout, 0u);

    struct damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    // A commit record starts with a 20-byte tree id, then two 4-byte parent fields, hence data +
    // 20 and data + 24. This history has only 10 commits, so parent 5000 does not exist. The top
    // bit of the second field turns the rest into an index into the edge list, and 4000 is far
    // past its end. The fanout has 256 counts of 4 bytes; the last, at 1020, is the total. The
    // first two cases are not sealed, so their checksum no longer fits.
    const std::vector<damage> cases = {
        {"a flipped byte", [&](std::vector<uint8_t>& b) { b[data + 3] ^= 1; }},
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
        {"another hash", [](std::vector<uint8_t>& b) { b[5] = 2, seal(b); }},
        {"a parent past the end", [&](std::vector<uint8_t>& b) { put_be32(&b[data + 20], 5000), seal(b); }},
        {"an edge list past the end",
         [&](std::vector<uint8_t>& b) { put_be32(&b[data + 24], 0x80000000u | 4000), seal(b); }},
        {"more commits than ids",
         [&](std::vector<uint8_t>& b) { put_be32(&b[fanout + 1020], 9999), seal(b); }},
        {"a chunk beyond the file",
         [](std::vector<uint8_t>& b) { put_be32(&b[8 + 4 + 4], 0x7fffffff), seal(b); }},
    };
    for (const damage& c : cases) {
        // Each case edits a fresh copy, so damage does not add up.
        std::vector<uint8_t> bytes = good;
        c.apply(bytes);
        EXPECT_FALSE(commit_graph_file::from_bytes(bytes).ok()) << c.what;
    }

    // The store logs the refusal and goes on without a graph.
    std::vector<uint8_t> bytes = good;
    bytes[data + 3] ^= 1;
    const std::string path = repo / ".git/objects/info/commit-graph";
    // Git leaves the graph file read-only, so opening it for writing would fail without this.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    // The temporary stream closes at the end of the statement, so the bytes are on file before
    // graph_of reads them.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_FALSE(graph_of(repo));
}

} // namespace commit_graph_file_test
