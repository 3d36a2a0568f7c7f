/*
 * Runs the commit graph loader on real repositories and holds what it delivers against git's own
 * output. Each test shapes a history, sends a request made from the repository's current refs,
 * waits for idle, and then reads the recorded deliveries or the graph. The waits count the idle
 * deliveries still in the list, so a test that clears the list waits for 1 again, while one that
 * keeps it waits for 2 and then 3. Tests of timed chunks pass in a clock that moves by a fixed
 * step at each reading, which makes the chunk sizes exact.
 */
#include "corvane/operations/graph/load_commit_graph_operation.h"

#include "core/concurrency/locks.h"
#include "corvane/operations/support/loader_harness.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

using namespace test_support;

namespace {

// Reduces the deliveries to their kinds, so that one comparison checks their order and also that
// nothing extra was sent.
std::vector<graph_delivery::kind_type> kinds(const std::vector<graph_delivery>& deliveries) {
    std::vector<graph_delivery::kind_type> out;
    for (const graph_delivery& d : deliveries)
        out.push_back(d.kind);
    return out;
}

using kind_list = std::vector<graph_delivery::kind_type>;

} // namespace

// 120 commits are more than the 50 that trigger the first-screen chunk, so a first walk sends that
// chunk before the complete list.
TEST(load_commit_graph, first_screen_chunk_then_complete_list_then_idle) {
    git_repository repository;
    make_linear_history(repository, 120);
    loader_harness harness;
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));
    ASSERT_EQ(kinds(harness.deliveries),
              (kind_list{graph_delivery::chunk, graph_delivery::complete, graph_delivery::idle}));
    const std::vector<std::string> expected = git_date_order(repository, {"HEAD"});
    const graph_delivery& chunk = harness.deliveries[0];
    EXPECT_TRUE(chunk.first_chunk);
    // HEAD and the 50 commits the walk loaded.
    ASSERT_EQ(chunk.commits.size(), 51u);
    EXPECT_EQ(hex_ids(chunk.commits), std::vector<std::string>(expected.begin(), expected.begin() + 51));
    // The complete list is marked as first too, although a chunk went before it: it starts over
    // from HEAD and does not continue the chunk.
    EXPECT_TRUE(harness.deliveries[1].first_chunk);
    EXPECT_EQ(harness.last_complete_ids(), expected);
    // Subjects are kept for the first screen only.
    EXPECT_STREQ(harness.deliveries[1].commits[0]->subject, "commit 120");
    // Index 51 holds commit 120 - 51 = 69, the one just after the 51 commits of the chunk. It
    // still has its subject, while index 60 has none.
    EXPECT_STREQ(harness.deliveries[1].commits[51]->subject, "commit 69");
    EXPECT_EQ(harness.deliveries[1].commits[60]->subject, nullptr);

    // The same refs again: nothing to load, nothing to deliver but idle. A later first walk has
    // no first-screen chunk either.
    harness.deliveries.clear();
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));
    EXPECT_EQ(kinds(harness.deliveries), (kind_list{graph_delivery::idle}));
    // HEAD moves to main~100, the twentieth commit, which is already in the graph. The order has
    // changed all the same, so a complete list is due again.
    repository.git({"checkout", "-q", "-b", "side", "main~100"});
    make_linear_history(repository, 0);
    harness.deliveries.clear();
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));
    EXPECT_EQ(kinds(harness.deliveries), (kind_list{graph_delivery::complete, graph_delivery::idle}));
}

TEST(load_commit_graph, short_history_and_empty_repository) {
    git_repository repository;
    loader_harness harness;
    // No commit exists yet, so there is no start to walk from and idle comes alone, without an
    // empty complete list.
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));
    EXPECT_EQ(kinds(harness.deliveries), (kind_list{graph_delivery::idle}));

    // Thirty commits stay below the 50 of the first-screen chunk, so even the first real walk
    // sends only the complete list.
    make_linear_history(repository, 30);
    harness.deliveries.clear();
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));
    EXPECT_EQ(kinds(harness.deliveries), (kind_list{graph_delivery::complete, graph_delivery::idle}));
    EXPECT_EQ(harness.last_complete_ids(), git_date_order(repository, {"HEAD"}));
}

TEST(load_commit_graph, timed_chunks_follow_the_clock) {
    git_repository repository;
    // Forty commits are too few for the first-screen chunk, so each chunk seen here was sent by
    // the clock.
    make_linear_history(repository, 40);
    // Every reading of the clock is two seconds after the previous one: each loaded commit
    // passes the spacing and sends what the order has ready.
    std::atomic<int> ticks{0};
    // The counter is atomic because the clock is read on the loading thread. The readings are 0,
    // 2, 4 and so on.
    loader_harness harness([&ticks] { return 2.0 * ticks.fetch_add(1); });
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));
    // At least one chunk, the complete list and idle; the loop below relies on the last two being
    // there.
    ASSERT_GE(harness.deliveries.size(), 3u);
    EXPECT_TRUE(harness.deliveries[0].first_chunk);
    std::vector<std::string> chunked;
    // Leaves out the last two deliveries, the complete list and idle: with 5 deliveries it visits
    // 0, 1 and 2.
    for (size_t i = 0; i + 2 < harness.deliveries.size(); ++i) {
        EXPECT_EQ(harness.deliveries[i].kind, graph_delivery::chunk);
        EXPECT_EQ(harness.deliveries[i].first_chunk, i == 0);
        for (const std::string& id : hex_ids(harness.deliveries[i].commits))
            chunked.push_back(id);
    }
    const std::vector<std::string> expected = git_date_order(repository, {"HEAD"});
    // The chunks are the complete order's beginning, each commit once.
    ASSERT_LE(chunked.size(), expected.size());
    // The size check above keeps begin() + chunked.size() inside the expected list.
    EXPECT_EQ(chunked, std::vector<std::string>(expected.begin(), expected.begin() + chunked.size()));
    EXPECT_EQ(harness.last_complete_ids(), expected);
}

TEST(load_commit_graph, first_timed_chunk_waits_for_more_than_a_second) {
    git_repository repository;
    make_linear_history(repository, 20);
    const std::vector<std::string> expected = git_date_order(repository, {"HEAD"});
    // The clock moves by `step` at each reading, one reading per loaded commit: the first chunk
    // goes out at the first commit loaded more than one second after the walk began and holds
    // HEAD and the commits loaded up to then (a straight line stops at the first unloaded parent).
    struct spacing_case {
        double step;
        size_t chunk_size;
    };
    // The walk begins at reading 0. Step 1.05 passes one second at the first loaded commit, giving
    // HEAD + 1 = 2; 0.95 at the second (1.9), giving 3; 0.3 at the fourth (1.2), giving 5. Step
    // 0.5 reads exactly 1.0 at the second commit, which is not more than a second, so the chunk
    // waits for 1.5 and holds 4.
    const spacing_case cases[] = {{1.05, 2}, {0.95, 3}, {0.5, 4}, {0.3, 5}};
    for (const spacing_case& c : cases) {
        std::atomic<int> ticks{0};
        // A new harness for each step starts with an empty graph, so every commit is loaded and
        // the clock is read again.
        loader_harness harness([&ticks, step = c.step] { return step * ticks.fetch_add(1); });
        harness.request(harness.request_of(repository));
        ASSERT_TRUE(harness.wait_idle(1));
        // Twenty commits cannot set off the first-screen chunk, so the single chunk is the timed
        // one.
        ASSERT_EQ(kinds(harness.deliveries),
                  (kind_list{graph_delivery::chunk, graph_delivery::complete, graph_delivery::idle}))
            << "step " << c.step;
        EXPECT_EQ(hex_ids(harness.deliveries[0].commits),
                  std::vector<std::string>(expected.begin(), expected.begin() + c.chunk_size))
            << "step " << c.step;
    }
}

TEST(load_commit_graph, tags_follow_moves_and_missing_objects_are_retried) {
    git_repository repository;
    make_linear_history(repository, 5);
    repository.git({"tag", "light", "main~1"});
    repository.git({"tag", "-a", "-m", "annotated", "moving", "main~3"});
    // The id of the tag object itself, not of the commit it names. It has to be asked for before
    // the object is hidden.
    const std::string tag_id = repository.git({"rev-parse", "moving"}).substr(0, 40);
    // Hide the tag object: its record stays unloaded and adds no starting commit.
    const std::string object_path =
        repository / (".git/objects/" + tag_id.substr(0, 2) + "/" + tag_id.substr(2));
    std::filesystem::rename(object_path, object_path + ".hidden");
    // main goes back to the first commit, so commits 2 to 4 can come into the list only through a
    // tag.
    repository.git({"update-ref", "refs/heads/main", "main~4"});
    loader_harness harness;
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));
    const auto commit_of = [&](const std::string& revision) {
        // The ^{commit} suffix peels an annotated tag down to its commit; a lightweight tag names
        // the commit already.
        const std::string hex = repository.git({"rev-parse", revision + "^{commit}"}).substr(0, 40);
        return ostrel::object_id_from_hex(hex.data(), hex.data() + 40);
    };
    {
        mutex_lock hold(harness.graph.lock);
        // The record exists because the ref does, even though its object could not be read. The
        // lightweight tag needs no tag object and resolves at once.
        ASSERT_NE(harness.graph.find_tag("moving"), nullptr);
        EXPECT_EQ(harness.graph.find_tag("moving")->loaded, 0);
        EXPECT_EQ(harness.graph.resolve_tag("light"), commit_of("light"));
    }
    EXPECT_EQ(harness.last_complete_ids().size(), 4u); // main and "light" reach 4 commits

    std::filesystem::rename(object_path + ".hidden", object_path);
    // No ref has changed since the last request, so only the retry of the unloaded record can make
    // "moving" resolve below.
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(2));
    EXPECT_EQ(harness.last_complete_ids(), git_date_order(repository, {"HEAD", "--tags"}));
    {
        mutex_lock hold(harness.graph.lock);
        EXPECT_EQ(harness.graph.resolve_tag("moving"), commit_of("moving"));
    }

    // Moved to another commit: a fresh record, the old one out of every table.
    const ostrel::object_id old_target = commit_of("moving");
    repository.git({"tag", "-f", "-a", "-m", "moved", "moving", "light"});
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(3));
    // Held to the end of the test. It is declared after the harness, so it is released before the
    // harness is destroyed.
    mutex_lock hold(harness.graph.lock);
    EXPECT_EQ(harness.graph.resolve_tag("moving"), commit_of("light"));
    for (tag_record* record : harness.graph.tags_pointing_at(old_target))
        EXPECT_NE(record->name.to_string(), "moving");
    // Both "light" and the moved "moving" now lead to this commit, each counted once.
    EXPECT_EQ(harness.graph.tags_pointing_at(commit_of("light")).size(), 2u);
}

TEST(load_commit_graph, upstream_figures_equal_git_left_right_counts) {
    git_repository repository;
    make_linear_history(repository, 10);
    // Remote-tracking branches made by hand: "origin/main" diverged from main, "origin/same"
    // at main's commit.
    repository.git({"checkout", "-q", "-b", "remote-work", "main~4"});
    for (int i = 0; i < 3; ++i)
        repository.git({"commit", "-q", "--allow-empty", "-m", "remote " + std::to_string(i)});
    repository.git({"update-ref", "refs/remotes/origin/main", "remote-work"});
    repository.git({"update-ref", "refs/remotes/origin/same", "main"});
    // git refuses to delete the branch that is checked out, so main comes back first. The deletion
    // needs -D because remote-work is not merged; its commits stay reachable through origin/main.
    repository.git({"checkout", "-q", "main"});
    repository.git({"branch", "-D", "remote-work"});
    repository.git({"branch", "same"});
    repository.git({"branch", "lost"});
    repository.git({"config", "remote.origin.url", "/nowhere"});
    // This mapping turns the configured refs/heads/main into refs/remotes/origin/main, where the
    // upstream is looked up. Nothing is fetched, so the url need not exist.
    repository.git({"config", "remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"});
    repository.git({"config", "branch.main.remote", "origin"});
    repository.git({"config", "branch.main.merge", "refs/heads/main"});
    repository.git({"config", "branch.same.remote", "origin"});
    repository.git({"config", "branch.same.merge", "refs/heads/same"});
    repository.git({"config", "branch.lost.remote", "origin"});
    // No refs/remotes/origin/gone was made, so this branch has an upstream configured but none to
    // compare with, and its upstream name is expected to be empty.
    repository.git({"config", "branch.lost.merge", "refs/heads/gone"});
    loader_harness harness;
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));

    const std::string counts = repository.git({"rev-list", "--left-right", "--count", "main...origin/main"});
    const branch_upstream_counts main_counts = harness.graph.find_branch_upstream("main");
    EXPECT_EQ(main_counts.upstream, "origin/main");
    // Put together in git's own format, left count, tab, right count, newline: here 4 and 3. With
    // main on the left, the left count is ahead and the right one behind.
    EXPECT_EQ(std::to_string(main_counts.ahead) + "\t" + std::to_string(main_counts.behind) + "\n", counts);
    EXPECT_EQ(main_counts.ahead, 4u);
    const branch_upstream_counts same = harness.graph.find_branch_upstream("same");
    EXPECT_EQ(same.upstream, "origin/same");
    EXPECT_EQ(same.ahead + same.behind, 0u);
    const branch_upstream_counts lost = harness.graph.find_branch_upstream("lost");
    EXPECT_EQ(lost.upstream, "");
}
