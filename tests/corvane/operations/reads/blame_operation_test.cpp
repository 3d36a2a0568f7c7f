// Blame through the source against git blame, the subjects it leaves in the history graph, the
// one graph lookup per run of equal commits, and a cancelled blame that delivers nothing.
#include "corvane/operations/reads/blame_operation.h"

#include "../source/source_test_support.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/support/git_history_graph.h"
#include "corvane/operations/support/graph_builder.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/objects/object_store.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using test_support::git_repository;
using test_support::id_of;
using test_support::pump_until;
using test_support::source_harness;

namespace {

// git blame --line-porcelain as "<commit> <line>" per line (the line 0-based, as blame_data has it).
std::string git_blame_origins(const git_repository& repo, const std::string& path) {
    // The indent heuristic lets git slide the edges of a diff hunk to suit the indentation, which
    // can credit lines to other commits, so it is turned off for the comparison.
    std::istringstream in(repo.git({"blame", "--line-porcelain", "--no-indent-heuristic", "--", path}));
    std::string line, out;
    while (std::getline(in, line))
        if (line.size() > 41 && line[40] == ' ' && line.find_first_not_of("0123456789abcdef") == 40)
            out += line.substr(0, 40) + " " +
                   std::to_string(std::stoull(line.substr(41, line.find(' ', 41) - 41)) - 1) + "\n";
    return out;
}

// The same for the delivered data, leaving out the entry of the empty text after the last line
// feed, which git does not list.
std::string data_origins(const blame_data& data) {
    std::string out;
    // Written as i + 1 < size so that an empty result gives an empty string; size() - 1 would wrap
    // around. For "one\ntwo\n" there are three entries and two are printed.
    for (size_t i = 0; i + 1 < data.commits.size(); ++i)
        out += ostrel::to_hex(data.commits[i]) + " " + std::to_string(data.lines[i]) + "\n";
    return out;
}

struct delivered_blame {
    // Tells a callback that came with empty data from one that never came.
    bool delivered = false;
    operation_result result;
    blame_data data;
};

// Runs one blame of HEAD to its end on a harness of its own. The graph may be null. The callback
// writes to a local by reference, so the runner is pumped here until it has been called.
delivered_blame blame_through_source(const git_repository& repo, commit_graph* graph,
                                     const std::string& path) {
    source_harness harness(repo);
    harness.rescan();
    delivered_blame out;
    const ostrel::object_id head = id_of(repo, "HEAD");
    harness.source->blame(graph, head, head, path, [&](const operation_result& result, blame_data&& data) {
        out.result = result;
        out.data = std::move(data);
        out.delivered = true;
    });
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(pump_until(harness.runner, [&] { return out.delivered; }));
    return out;
}

// The number makes every line different, so a diff has only one way to match them up. The text
// ends with a line feed.
std::string numbered_text(int count, const std::string& what) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += what + " line " + std::to_string(i) + "\n";
    return text;
}

// The index is 0-based and must name an existing line: past the last line feed, find gives npos
// and adding 1 wraps back to 0. The line feed stays in place. With "a\nb\n", index 1 and "x", at
// is 2, one character is replaced, and the result is "a\nx\n".
std::string replace_line(std::string text, int index, const std::string& with) {
    size_t at = 0;
    for (int i = 0; i < index; ++i)
        at = text.find('\n', at) + 1;
    return text.replace(at, text.find('\n', at) - at, with);
}

} // namespace

TEST(blame_operation, linear_history_equals_git_blame_and_stores_subjects) {
    git_repository repo;
    std::string text = numbered_text(30, "first");
    repo.write("f.txt", text);
    repo.commit_all("add the file");
    for (int step = 0; step < 6; ++step) {
        text = replace_line(text, 4 * step + 1, "edited in step " + std::to_string(step));
        if (step % 2 == 0)
            text += "appended in step " + std::to_string(step) + "\n";
        repo.write("f.txt", text);
        repo.commit_all("step " + std::to_string(step));
    }
    // Makes HEAD a commit that owns no line of f.txt, which the last check of this test depends
    // on.
    repo.write("other.txt", "unrelated\n");
    repo.commit_all("unrelated change");

    commit_graph graph;
    test_support::fill_graph_from_git(graph, repo.path());
    const delivered_blame blamed = blame_through_source(repo, &graph, "f.txt");
    EXPECT_TRUE(blamed.result.success);
    EXPECT_EQ(blamed.data.path, "f.txt");
    ASSERT_EQ(blamed.data.commits.size(), blamed.data.lines.size());
    EXPECT_EQ(data_origins(blamed.data), git_blame_origins(repo, "f.txt"));
    // moved_from may be left empty; if it is filled, it runs parallel to commits.
    EXPECT_TRUE(blamed.data.moved_from.empty() ||
                blamed.data.moved_from.size() == blamed.data.commits.size());

    // Every blamed commit now carries its subject; a commit no line comes from does not.
    mutex_lock held(graph.lock);
    for (const ostrel::object_id& id : blamed.data.commits) {
        const commit_summary* node = graph.find_commit(id);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->subject, nullptr);
        EXPECT_EQ(std::string(node->subject) + "\n",
                  repo.git({"log", "-1", "--format=%s", ostrel::to_hex(id)}));
    }
    // The commit is in the graph but its subject stays null, so subjects are stored for blamed
    // commits only.
    EXPECT_EQ(graph.find_commit(id_of(repo, "HEAD"))->subject, nullptr);
}

// A blamed commit placed from a commit-graph file and not given its details yet takes them from
// the read that finds its subject, through the same claim; one that has them keeps them.
TEST(blame_operation, blamed_commits_without_details_get_them_with_their_subjects) {
    git_repository repo;
    repo.write("f.txt", "one\n");
    repo.commit_all("first");
    repo.write("f.txt", "one\ntwo\n");
    repo.commit_all("second");
    commit_graph graph;
    test_support::fill_graph_from_git(graph, repo.path());
    const ostrel::object_id first = id_of(repo, "HEAD~1");
    const ostrel::object_id second = id_of(repo, "HEAD");
    commit_summary* missing = nullptr;
    {
        mutex_lock held(graph.lock);
        missing = graph.find_commit(second);
        // Puts the newest commit back into the state without details. The lock is held only for
        // this block, so the test does not hold it while the blame works on the graph. The node
        // pointer is used again after the blame.
        missing->details_state.store(commit_details_state::missing, std::memory_order_release);
    }
    const delivered_blame blamed = blame_through_source(repo, &graph, "f.txt");
    ASSERT_TRUE(blamed.result.success);
    mutex_lock held(graph.lock);
    ASSERT_TRUE(missing->has_details());
    // The raw date prints seconds and a zone, so the output reads "name <email> seconds zone".
    const std::string expected = repo.git({"log", "-1", "--format=%an <%ae> %ad", "--date=raw", "HEAD"});
    const commit_author& author = graph.authors()[missing->author];
    // Cuts out the number between "> " and the last space, which stands before the zone. In "A
    // <a@b> 1700000000 +0000" those are at 6 and 18, which leaves ten characters from 8.
    const std::string seconds =
        expected.substr(expected.find("> ") + 2, expected.rfind(' ') - expected.find("> ") - 2);
    EXPECT_EQ(std::string(author.name) + " <" + author.email + ">",
              expected.substr(0, expected.find("> ") + 1));
    // Git gives whole seconds and the packed time is compared in microseconds, hence the factor of
    // a million.
    EXPECT_EQ(ostrel::packed_time_microseconds(missing->author_time), std::stoll(seconds) * 1000000);
    EXPECT_TRUE(graph.find_commit(first)->has_details());
}

TEST(blame_operation, renamed_files_are_followed_as_git_blame_does) {
    git_repository repo;
    std::string text = numbered_text(40, "moving");
    repo.write("docs/old.txt", text);
    // Also makes src/ exist, without which git mv could not move the file there.
    repo.write("src/other.txt", "a neighbour in the folder the file moves to\n");
    repo.commit_all("add");
    text = replace_line(text, 3, "changed before the move");
    repo.write("docs/old.txt", text);
    repo.commit_all("edit");
    repo.git({"mv", "docs/old.txt", "src/new.txt"});
    text = replace_line(text, 20, "changed while moving");
    repo.write("src/new.txt", text);
    repo.commit_all("move and edit");
    text = replace_line(text, 30, "changed after the move");
    repo.write("src/new.txt", text);
    repo.commit_all("edit again");

    commit_graph graph;
    test_support::fill_graph_from_git(graph, repo.path());
    const delivered_blame blamed = blame_through_source(repo, &graph, "src/new.txt");
    // The path stays the one asked for, even though the older lines come from docs/old.txt.
    EXPECT_EQ(blamed.data.path, "src/new.txt");
    EXPECT_EQ(data_origins(blamed.data), git_blame_origins(repo, "src/new.txt"));
    mutex_lock held(graph.lock);
    // HEAD~3 knows the file only by its old name, so finding its subject here shows that the blame
    // went past the rename.
    EXPECT_STREQ(graph.find_commit(id_of(repo, "HEAD~3"))->subject, "add");
}

TEST(blame_operation, commits_outside_the_graph_and_a_missing_graph_are_passed_over) {
    git_repository repo;
    repo.write("f.txt", "one\ntwo\n");
    repo.commit_all("only");
    commit_graph empty_graph;
    const delivered_blame with_empty = blame_through_source(repo, &empty_graph, "f.txt");
    EXPECT_TRUE(with_empty.result.success);
    EXPECT_EQ(data_origins(with_empty.data), git_blame_origins(repo, "f.txt"));
    const delivered_blame without = blame_through_source(repo, nullptr, "f.txt");
    EXPECT_EQ(data_origins(without.data), git_blame_origins(repo, "f.txt"));
    const delivered_blame missing = blame_through_source(repo, &empty_graph, "not-there.txt");
    // A path that HEAD does not have is no error: the blame succeeds with no entries.
    EXPECT_TRUE(missing.result.success);
    EXPECT_TRUE(missing.data.commits.empty());
}

TEST(blame_operation, a_cancelled_blame_delivers_nothing) {
    git_repository repo;
    repo.write("f.txt", numbered_text(50, "text"));
    repo.commit_all("add");
    source_harness harness(repo);
    harness.rescan();
    const ostrel::object_id head = id_of(repo, "HEAD");
    bool called = false;
    blame_operation* operation = harness.source->blame(
        nullptr, head, head, "f.txt", [&](const operation_result&, blame_data&&) { called = true; });
    // Cancelled before the runner is pumped for the first time.
    operation->cancel();
    // A later read on the same queue is delivered once the cancelled one has gone.
    bool later = false;
    // Waiting for a callback that must not come has no natural end, so this second blame provides
    // one.
    harness.source->blame(nullptr, head, head, "f.txt",
                          [&](const operation_result&, blame_data&&) { later = true; });
    ASSERT_TRUE(pump_until(harness.runner, [&] { return later; }));
    EXPECT_FALSE(called);
}

TEST(blame_operation, one_graph_lookup_per_run_of_equal_commits) {
    commit_graph graph;
    test_support::graph_builder build(graph);
    build.commit(1, {}, 100);
    build.commit(2, {1}, 200);
    ostrel::posix_file_system fs;
    // The store has been given no repository to read, so no subject can be found; what the test
    // measures is the count of lookups.
    ostrel::object_store empty(&fs);
    const ostrel::object_id a = test_support::numbered_id(1);
    const ostrel::object_id b = test_support::numbered_id(2);
    // This id was not built into the graph. A miss still counts as one lookup for its whole run.
    const ostrel::object_id outside = test_support::numbered_id(9);
    struct lookup_case {
        std::vector<ostrel::object_id> commits;
        size_t lookups;
    };
    // Only neighbours are compared: a, a, b, b, a has three runs and costs three lookups, although
    // the last a was looked up before.
    const lookup_case cases[] = {
        {{}, 0}, {{a, a, a, a, a}, 1}, {{a, a, b, b, a}, 3}, {{a, b, a, b}, 4}, {{outside, outside, a}, 2},
    };
    for (const lookup_case& c : cases)
        EXPECT_EQ(store_blame_subjects(graph, empty, nullptr, c.commits), c.lookups) << c.commits.size();
}
