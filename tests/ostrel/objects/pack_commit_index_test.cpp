// The packs' commit index beside git's own reading of the same commits: parents and commit times
// of merges, octopus merges, long headers and commits without a message, across two packs and
// loose objects, on one thread and on several.
#include "ostrel/objects/pack_commit_index.h"

#include "core/memory/memory_arena.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/layout/repository_files.h"
#include "ostrel/objects/object_store.h"
#include "ostrel/support/pack_builder.h"
#include "support/git_fixture.h"
#include "support/temp_dir.h"
#include "support/text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace ostrel;
using test_support::git_repository;

namespace {

object_id id_of_hex(const std::string& hex) {
    return object_id_from_hex(hex.data(), hex.data() + 40);
}

// A commit written as raw bytes, so that its header can be anything git still reads.
std::string write_raw_commit(const git_repository& repo, const std::string& raw) {
    return repo.git({"hash-object", "-t", "commit", "-w", "--literally", "--stdin"}, raw).substr(0, 40);
}

std::string person(const char* who, int64_t seconds) {
    return std::string(who) + " <" + who + "@example.com> " + std::to_string(seconds) + " +0200";
}

// git's reading: "<commit> <committer time> <parents...>" for every commit the refs reach.
std::map<std::string, std::string> git_commits(const git_repository& repo) {
    std::map<std::string, std::string> out;
    for (const std::string& line :
         test_support::split_lines(repo.git({"log", "--all", "--format=%H %ct %P"}))) {
        std::string trimmed = line;
        while (!trimmed.empty() && trimmed.back() == ' ')
            trimmed.pop_back();
        out[line.substr(0, 40)] = trimmed;
    }
    return out;
}

std::string index_line(const pack_commit_index& index, uint32_t position) {
    std::string line = to_hex(index.id_at(position)) + " " + std::to_string(index.commit_time_at(position));
    std::vector<uint32_t> parents;
    index.parents_at(position, parents);
    for (uint32_t parent : parents)
        line += " " + to_hex(index.id_at(parent));
    return line;
}

struct indexed_store {
    posix_file_system fs;
    memory_arena arena{4096, 65536};
    SP<object_store> store = make_sp<object_store>(&fs);

    explicit indexed_store(const git_repository& repo) {
        object_directory directory{repo.path() + "/.git", {}};
        std::vector<substring> folders;
        list_repository_tree(fs, directory.path, directory.files, folders, arena);
        store->scan_packs({directory});
    }
};

// A delta that makes `result` from a base of `base_size` bytes by inserting every byte of it.
std::string inserting_delta(uint64_t base_size, const std::string& result) {
    std::string out;
    for (uint64_t size : {base_size, static_cast<uint64_t>(result.size())}) {
        do {
            out += static_cast<char>((size & 0x7F) | (size > 0x7F ? 0x80 : 0));
            size >>= 7;
        } while (size);
    }
    for (size_t at = 0; at < result.size(); at += 127) {
        const size_t length = std::min<size_t>(127, result.size() - at);
        out += static_cast<char>(length);
        out += result.substr(at, length);
    }
    return out;
}

} // namespace

TEST(pack_commit_index, packed_commits_read_as_git_reads_them_loose_ones_are_left_out) {
    git_repository repo;
    repo.git({"config", "gc.auto", "0"});
    auto commit = [&](const std::string& name) {
        repo.write(name + ".txt", name + "\n");
        repo.commit_all(name);
        return repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    };
    commit("root");
    for (int i = 0; i < 40; ++i)
        commit("main" + std::to_string(i));
    for (const char* side : {"a", "b", "c"}) {
        repo.git({"checkout", "-q", "-b", side, "main~20"});
        for (int i = 0; i < 5; ++i)
            commit(std::string(side) + std::to_string(i));
    }
    repo.git({"checkout", "-q", "main"});
    repo.git({"merge", "-q", "--no-edit", "a"});
    repo.git({"merge", "-q", "--no-edit", "b", "c"}); // an octopus merge
    const std::string tree = repo.git({"rev-parse", "HEAD^{tree}"}).substr(0, 40);
    const std::string head = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    // An empty message; a signature longer than the first read of a header.
    const std::string bare =
        write_raw_commit(repo, "tree " + tree + "\nparent " + head + "\nauthor " + person("ann", 1700000000) +
                                   "\ncommitter " + person("bob", 1700000100) + "\n\n");
    std::string signature = "gpgsig -----BEGIN SIGNATURE-----";
    for (int i = 0; i < 60; ++i)
        signature += "\n " + std::string(64, static_cast<char>('A' + i % 26));
    const std::string signed_commit = write_raw_commit(
        repo, "tree " + tree + "\nparent " + bare + "\nauthor " + person("ann", 1700000200) + "\ncommitter " +
                  person("bob", 1700000300) + "\n" + signature + "\n -----END SIGNATURE-----\n\nsigned\n");
    repo.git({"branch", "raw", signed_commit});
    repo.git({"repack", "-adq"});
    // A second pack of what came after the first, with a parent in the first; then loose commits.
    for (int i = 0; i < 10; ++i)
        commit("second" + std::to_string(i));
    repo.git({"repack", "-dq"});
    const std::string loose = commit("loose");

    indexed_store opened(repo);
    const std::map<std::string, std::string> expected = git_commits(repo);
    std::string one_thread;
    for (uint32_t threads : {1u, 4u}) {
        SP<const pack_commit_index> index = opened.store->index_pack_commits(threads);
        ASSERT_TRUE(index);
        std::string seen;
        for (const auto& [hex, line] : expected) {
            uint32_t position = 0;
            const bool found = index->find(id_of_hex(hex), position);
            // A commit that is loose, or whose parent is: read from its object.
            bool whole = hex != loose;
            const size_t after_time = line.find(' ', 41);
            for (size_t at = after_time + 1; after_time != std::string::npos && at + 40 <= line.size();
                 at += 41)
                whole = whole && line.substr(at, 40) != loose;
            if (!whole) {
                EXPECT_FALSE(found) << line;
                continue;
            }
            ASSERT_TRUE(found) << line;
            EXPECT_TRUE(index->holds(position));
            EXPECT_EQ(index_line(*index, position), line);
            seen += index_line(*index, position) + "\n";
        }
        EXPECT_GT(seen.size(), 40u * 50) << "most commits are whole";
        if (threads == 1)
            one_thread = seen;
        else
            EXPECT_EQ(seen, one_thread);
    }
    uint32_t position = 0;
    EXPECT_FALSE(opened.store->index_pack_commits(2)->find(id_of_hex(tree), position))
        << "a tree is no commit";
}

// Projects whose commits carry long, alike messages have most of them stored as deltas of other
// commits, in chains: with offset and with reference deltas, every one is held, read as git
// reads it, on one thread and on several.
TEST(pack_commit_index, commits_stored_as_deltas_read_as_git_reads_them) {
    git_repository repo;
    repo.git({"config", "gc.auto", "0"});
    std::string body;
    for (int i = 0; i < 30; ++i)
        body += "A paragraph that every commit of this project repeats, line " + std::to_string(i) + ".\n";
    for (int i = 0; i < 60; ++i) {
        repo.write("f" + std::to_string(i % 7) + ".txt", std::to_string(i) + "\n");
        repo.git({"add", "-A"});
        repo.git({"commit", "-q", "-m", "change " + std::to_string(i) + "\n\n" + body});
        if (i % 15 == 14) {
            repo.git({"checkout", "-q", "-b", "side" + std::to_string(i), "HEAD~3"});
            repo.write("side.txt", std::to_string(i) + "\n");
            repo.commit_all("side " + std::to_string(i) + "\n\n" + body);
            repo.git({"checkout", "-q", "main"});
            repo.git({"merge", "-q", "--no-edit", "side" + std::to_string(i)});
        }
    }
    const std::map<std::string, std::string> expected = git_commits(repo);
    for (const char* offsets : {"true", "false"}) {
        SCOPED_TRACE(std::string("offset deltas: ") + offsets);
        repo.git({"-c", std::string("repack.usedeltabaseoffset=") + offsets, "repack", "-adfq", "--window=50",
                  "--depth=20"});
        size_t deltas = 0;
        for (const std::string& line : test_support::split_lines(
                 repo.git({"cat-file", "--batch-all-objects", "--batch-check=%(objecttype) %(deltabase)"})))
            deltas += line.rfind("commit ", 0) == 0 && line.substr(7) != std::string(40, '0');
        ASSERT_GT(deltas, expected.size() / 2) << "most commits are deltas";
        indexed_store opened(repo);
        for (uint32_t threads : {1u, 4u}) {
            SP<const pack_commit_index> index = opened.store->index_pack_commits(threads);
            ASSERT_TRUE(index);
            EXPECT_EQ(index->count(), expected.size());
            for (const auto& [hex, line] : expected) {
                uint32_t position = 0;
                ASSERT_TRUE(index->find(id_of_hex(hex), position)) << line;
                EXPECT_EQ(index_line(*index, position), line);
            }
        }
    }
}

// A commit whose parent no pack holds (a shallow end, or a parent still loose) is not described:
// the walk reads it from its object, as before.
TEST(pack_commit_index, a_commit_whose_parent_is_in_no_pack_is_not_held) {
    git_repository repo;
    repo.git({"config", "gc.auto", "0"});
    repo.write("a.txt", "a\n");
    repo.commit_all("first");
    const std::string first = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    repo.write("a.txt", "b\n");
    repo.commit_all("second");
    const std::string second = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    // Only the second commit goes into a pack; the first stays loose.
    repo.git({"pack-objects", "-q", ".git/objects/pack/pack"}, second + "\n");
    indexed_store opened(repo);
    SP<const pack_commit_index> index = opened.store->index_pack_commits(2);
    ASSERT_EQ(index->count(), 1u);
    uint32_t position = 0;
    EXPECT_FALSE(index->find(id_of_hex(second), position));
    EXPECT_FALSE(index->holds(0));
    EXPECT_FALSE(index->find(id_of_hex(first), position));
}

// git writes a pack's commits before its trees and blobs, and the index stops reading entry
// headers where the commits end. fast-import writes each commit after its blobs: one commit that
// adds many files puts a long run without commits between the first commits and the rest. A pack
// written for a fetch may hold a second run of commits past the first one's trees, every one a
// delta of an earlier commit (some of a delta in the same run). Every commit after the long run
// is still held.
TEST(pack_commit_index, commits_after_a_long_run_of_other_entries_in_one_pack_are_held) {
    auto made_id = [](uint32_t n) {
        object_id id;
        const uint32_t spread = n * 0x9E3779B1u;
        for (int i = 0; i < 4; ++i) {
            id.bytes[i] = static_cast<uint8_t>(spread >> (24 - 8 * i));
            id.bytes[4 + i] = static_cast<uint8_t>(n >> (24 - 8 * i));
        }
        return id;
    };
    enum class tail { whole, deltas_of_the_first_run };
    for (tail stored : {tail::whole, tail::deltas_of_the_first_run}) {
        SCOPED_TRACE(stored == tail::whole ? "whole commits" : "commits stored as deltas");
        ostrel_test::pack_builder builder;
        uint32_t next_id = 1;
        std::vector<std::string> expected;                  // index lines, oldest first
        std::vector<std::pair<uint64_t, size_t>> stored_at; // offset and size of each commit
        const std::string tree = to_hex(made_id(next_id++));
        auto add_commit = [&](int64_t seconds, bool as_delta) {
            const object_id id = made_id(next_id++);
            std::string raw = "tree " + tree + "\n";
            std::string line = to_hex(id) + " " + std::to_string(seconds);
            if (!expected.empty()) {
                raw += "parent " + expected.back().substr(0, 40) + "\n";
                line += " " + expected.back().substr(0, 40);
            }
            raw +=
                "author " + person("ann", seconds) + "\ncommitter " + person("ann", seconds) + "\n\nchange\n";
            uint64_t offset = 0;
            if (as_delta) {
                // Alternately a delta of a first-run commit and of the tail's previous commit.
                const auto& base = stored_at.size() % 2 ? stored_at[stored_at.size() % 3] : stored_at.back();
                offset = builder.add_offset_delta(id, base.first, inserting_delta(base.second, raw));
            } else {
                offset = builder.add_object(id, 1, raw);
            }
            stored_at.emplace_back(offset, raw.size());
            expected.push_back(line);
        };
        for (int i = 0; i < 3; ++i)
            add_commit(1700000000 + i, false);
        for (int i = 0; i < 30000; ++i)
            builder.add_object(made_id(next_id++), i % 2 ? 3 : 2, std::to_string(i) + "\n");
        for (int i = 0; i < 300; ++i)
            add_commit(1700001000 + i, stored == tail::deltas_of_the_first_run);

        test_support::temp_dir dir;
        test_support::write_file(dir / "p.idx", builder.index());
        test_support::write_file(dir / "p.pack", builder.pack());
        posix_file_system fs;
        auto index_file = open_pack_index(fs, dir / "p.idx");
        auto pack_file = open_pack(fs, dir / "p.pack");
        ASSERT_TRUE(index_file.ok() && pack_file.ok());
        for (uint32_t threads : {1u, 3u}) {
            SP<const pack_commit_index> index =
                pack_commit_index::build({{&index_file.value(), &pack_file.value()}}, threads);
            ASSERT_TRUE(index);
            EXPECT_EQ(index->count(), expected.size());
            for (const std::string& line : expected) {
                uint32_t position = 0;
                ASSERT_TRUE(index->find(id_of_hex(line.substr(0, 40)), position)) << line;
                EXPECT_EQ(index_line(*index, position), line);
            }
        }
    }
}
