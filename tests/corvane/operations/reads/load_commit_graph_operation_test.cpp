/*
 * Drives the commit loader end to end: each test builds a repository with git, sends a request
 * through a loader harness, waits for idle, and checks the recorded deliveries or the resulting
 * graph against what git reports for the same repository. Deliveries are a sequence, optional
 * chunks, then a complete list when there is something new to list, then idle, so tests index into
 * it and may only do so once the wait has returned. A harness keeps its graph between requests,
 * which is how repeated requests, moved tags and retried objects are tested. Tests that replace
 * the clock make chunk timing depend on the number of readings, not on real time.
 */
#include "corvane/operations/reads/load_commit_graph_operation.h"

#include "core/concurrency/locks.h"
#include "corvane/operations/support/loader_harness.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>

using namespace test_support;

namespace {

// Reduces deliveries to their kinds in arrival order, so one comparison checks count, order and
// kind together, and a failure stops a test before it indexes a delivery that is not there.
std::vector<graph_delivery::kind_type> kinds(const std::vector<graph_delivery>& deliveries) {
    std::vector<graph_delivery::kind_type> out;
    for (const graph_delivery& d : deliveries)
        out.push_back(d.kind);
    return out;
}

using kind_list = std::vector<graph_delivery::kind_type>;

// "+0130" or "-0800" as minutes.
int32_t zone_minutes(const std::string& zone) {
    // The sign is applied last, from its own character, because the hours may be zero: "-0030"
    // gives 0 * 60 + 30 = 30 and then -30, where a sign read with the hours would be lost in
    // "-00". "+0130" gives 90 and "-0800" gives -480.
    const int32_t value = std::stoi(zone.substr(1, 2)) * 60 + std::stoi(zone.substr(3, 2));
    return zone[0] == '-' ? -value : value;
}

// Takes the two halves of git's raw date, such as "1500000240" and "+0830", and packs them as the
// loader's times are packed, so both instant and zone are compared by one equality.
ostrel::packed_time raw_time(const std::string& seconds, const std::string& zone) {
    return ostrel::pack_time(std::stoll(seconds), zone_minutes(zone));
}

} // namespace

TEST(load_commit_graph, first_screen_chunk_then_complete_list_then_idle) {
    git_repository repository;
    make_linear_history(repository, 120);
    loader_harness harness;
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));
    ASSERT_EQ(kinds(harness.deliveries),
              (kind_list{graph_delivery::chunk, graph_delivery::complete, graph_delivery::idle}));
    // git's own date order is the reference for every list in this test, so ties and parent rules
    // need not be restated here.
    const std::vector<std::string> expected = git_date_order(repository, {"HEAD"});
    const graph_delivery& chunk = harness.deliveries[0];
    // The flag is expected on the chunk and on the complete list that follows it.
    EXPECT_TRUE(chunk.first_chunk);
    // HEAD and the 50 commits the walk loaded.
    ASSERT_EQ(chunk.commits.size(), 51u);
    // The assertion on 51 commits above also covers this slice: the history has 120 commits, so
    // taking the first 51 stays within the expected list.
    EXPECT_EQ(hex_ids(chunk.commits), std::vector<std::string>(expected.begin(), expected.begin() + 51));
    EXPECT_TRUE(harness.deliveries[1].first_chunk);
    EXPECT_EQ(harness.last_complete_ids(), expected);
    // Subjects are kept for the first screen only.
    EXPECT_STREQ(harness.deliveries[1].commits[0]->subject, "commit 120");
    // The list runs newest first, so index i holds commit 120 - i: index 51 is commit 69. It lies
    // one past the 51 commits of the chunk and still has its subject, while index 60 has none.
    EXPECT_STREQ(harness.deliveries[1].commits[51]->subject, "commit 69");
    EXPECT_EQ(harness.deliveries[1].commits[60]->subject, nullptr);

    // The same refs again: nothing to load, nothing to deliver but idle. A later first walk has
    // no first-screen chunk either.
    harness.deliveries.clear();
    // The deliveries were cleared first, so the count given to the wait starts again at one idle
    // and the indexes start at zero.
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));
    EXPECT_EQ(kinds(harness.deliveries), (kind_list{graph_delivery::idle}));
    // The branch starts 100 commits below the tip, at commit 20 of 120. HEAD and the refs now
    // differ from the last request, so a complete list is due again although each of its commits
    // is in the graph already.
    repository.git({"checkout", "-q", "-b", "side", "main~100"});
    make_linear_history(repository, 0);
    harness.deliveries.clear();
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));
    EXPECT_EQ(kinds(harness.deliveries), (kind_list{graph_delivery::complete, graph_delivery::idle}));
}

// The same harness first sees a repository without commits and then one with a history, so an
// empty first request must leave it able to load later.
TEST(load_commit_graph, short_history_and_empty_repository) {
    git_repository repository;
    loader_harness harness;
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));
    // With no commit to list there is no complete delivery either, not even an empty one; idle
    // alone tells that the request is finished.
    EXPECT_EQ(kinds(harness.deliveries), (kind_list{graph_delivery::idle}));

    make_linear_history(repository, 30);
    harness.deliveries.clear();
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));
    // 30 commits are fewer than the 51 of a first-screen chunk, so the history arrives in one
    // piece.
    EXPECT_EQ(kinds(harness.deliveries), (kind_list{graph_delivery::complete, graph_delivery::idle}));
    EXPECT_EQ(harness.last_complete_ids(), git_date_order(repository, {"HEAD"}));
}

TEST(load_commit_graph, timed_chunks_follow_the_clock) {
    git_repository repository;
    make_linear_history(repository, 40);
    // Every reading of the clock is two seconds after the previous one: each loaded commit
    // passes the spacing and sends what the order has ready.
    std::atomic<int> ticks{0};
    // The counter is atomic so that the clock may be read from whichever thread runs the loader.
    // Successive readings are 0, 2, 4 and so on.
    loader_harness harness([&ticks] { return 2.0 * ticks.fetch_add(1); });
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));
    // At least one chunk has to come before the closing pair of complete and idle; with fewer
    // deliveries the loop below would check nothing.
    ASSERT_GE(harness.deliveries.size(), 3u);
    EXPECT_TRUE(harness.deliveries[0].first_chunk);
    std::vector<std::string> chunked;
    // Visits everything before the last two deliveries. The bound is written as i + 2 because
    // size() - 2 would wrap round to a huge value for a list shorter than two.
    for (size_t i = 0; i + 2 < harness.deliveries.size(); ++i) {
        EXPECT_EQ(harness.deliveries[i].kind, graph_delivery::chunk);
        // Among the chunks, the flag belongs to the one at index 0 and to no later one.
        EXPECT_EQ(harness.deliveries[i].first_chunk, i == 0);
        for (const std::string& id : hex_ids(harness.deliveries[i].commits))
            chunked.push_back(id);
    }
    const std::vector<std::string> expected = git_date_order(repository, {"HEAD"});
    // The chunks are the complete order's beginning, each commit once.
    ASSERT_LE(chunked.size(), expected.size());
    // The size check just above has to come first: begin() + chunked.size() is only a valid
    // iterator while the chunks hold no more commits than the full list. Comparing in sequence
    // also catches a commit sent twice or out of order.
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
    // With the walk starting at 0, step 1.05 passes one second at the first loaded commit: HEAD
    // plus 1 is 2. Step 0.95 reads 0.95, then 1.9: 3. Step 0.5 reads 0.5, 1.0, 1.5, and since
    // exactly 1.0 is not more than a second the chunk waits for the third: 4. Step 0.3 passes at
    // 1.2, the fourth: 5.
    const spacing_case cases[] = {{1.05, 2}, {0.95, 3}, {0.5, 4}, {0.3, 5}};
    for (const spacing_case& c : cases) {
        std::atomic<int> ticks{0};
        // Each case gets a new counter and a new harness, so the walk is a first one again and its
        // clock starts at 0. The step is copied into the closure; the counter is shared by
        // reference and must outlive the harness, which its earlier declaration ensures.
        loader_harness harness([&ticks, step = c.step] { return step * ticks.fetch_add(1); });
        harness.request(harness.request_of(repository));
        ASSERT_TRUE(harness.wait_idle(1));
        // Exactly one chunk is expected at each step, so a second timed chunk in these 20 commits
        // would fail here.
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
    // The offsets are taken while main is still at commit 5: "light" lands on commit 4 and
    // "moving" on commit 2. main is moved back to commit 1 further down, which leaves the tags as
    // the way to the newer commits.
    repository.git({"tag", "light", "main~1"});
    repository.git({"tag", "-a", "-m", "annotated", "moving", "main~3"});
    // Without the ^{commit} suffix rev-parse names the tag object itself. The cut to 40 characters
    // drops the newline git prints, which would otherwise end up in the file path below.
    const std::string tag_id = repository.git({"rev-parse", "moving"}).substr(0, 40);
    // Hide the tag object: its record stays unloaded and adds no starting commit.
    const std::string object_path =
        repository / (".git/objects/" + tag_id.substr(0, 2) + "/" + tag_id.substr(2));
    std::filesystem::rename(object_path, object_path + ".hidden");
    repository.git({"update-ref", "refs/heads/main", "main~4"});
    loader_harness harness;
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));
    // Peels annotated and lightweight tags alike to their commit. It asks git at each call, so the
    // answer follows a tag that has been moved in between.
    const auto commit_of = [&](const std::string& revision) {
        const std::string hex = repository.git({"rev-parse", revision + "^{commit}"}).substr(0, 40);
        return ostrel::object_id_from_hex(hex.data(), hex.data() + 40);
    };
    {
        // The graph is read under its lock, and the block ends the hold before the next request,
        // so this thread does not keep the lock while it waits for the loader.
        mutex_lock hold(harness.graph.lock);
        ASSERT_NE(harness.graph.find_tag("moving"), nullptr);
        // The record exists because the ref does; only its target is unknown while the tag object
        // cannot be read.
        EXPECT_EQ(harness.graph.find_tag("moving")->loaded, 0);
        EXPECT_EQ(harness.graph.resolve_tag("light"), commit_of("light"));
    }
    EXPECT_EQ(harness.last_complete_ids().size(), 4u); // main and "light" reach 4 commits

    std::filesystem::rename(object_path + ".hidden", object_path);
    // No ref has changed since the last request, so what is left to do is the tag that could not
    // be read. The deliveries are not cleared, hence the wait for a second idle.
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(2));
    EXPECT_EQ(harness.last_complete_ids(), git_date_order(repository, {"HEAD", "--tags"}));
    {
        mutex_lock hold(harness.graph.lock);
        // This is the check that proves the retry. The commit list cannot, because commit 2 was
        // already reachable through "light" and the list holds the same four commits either way.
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
    // "light" and the moved tag both resolve to commit 4 now, and a stale or doubled record for
    // either would change the count.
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
    repository.git({"checkout", "-q", "main"});
    // Only possible after main is checked out, since git does not delete the current branch. The
    // three commits stay reachable through origin/main, and -D is needed because main does not
    // contain them.
    repository.git({"branch", "-D", "remote-work"});
    repository.git({"branch", "same"});
    repository.git({"branch", "lost"});
    repository.git({"config", "remote.origin.url", "/nowhere"});
    // branch.*.merge names a branch as the remote calls it. This mapping turns refs/heads/main
    // into refs/remotes/origin/main, the ref that the counts are taken against.
    repository.git({"config", "remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"});
    repository.git({"config", "branch.main.remote", "origin"});
    repository.git({"config", "branch.main.merge", "refs/heads/main"});
    repository.git({"config", "branch.same.remote", "origin"});
    repository.git({"config", "branch.same.merge", "refs/heads/same"});
    repository.git({"config", "branch.lost.remote", "origin"});
    // The merge setting maps to refs/remotes/origin/gone, which is never created, so this branch
    // has a configured upstream that does not exist.
    repository.git({"config", "branch.lost.merge", "refs/heads/gone"});
    loader_harness harness;
    harness.request(harness.request_of(repository));
    ASSERT_TRUE(harness.wait_idle(1));

    const std::string counts = repository.git({"rev-list", "--left-right", "--count", "main...origin/main"});
    const branch_upstream_counts main_counts = harness.graph.find_branch_upstream("main");
    EXPECT_EQ(main_counts.upstream, "origin/main");
    // Rebuilds git's own output line. main has commits 7 to 10 to itself and origin/main has the
    // three remote ones, so both sides read "4", a tab, "3" and a newline.
    EXPECT_EQ(std::to_string(main_counts.ahead) + "\t" + std::to_string(main_counts.behind) + "\n", counts);
    EXPECT_EQ(main_counts.ahead, 4u);
    const branch_upstream_counts same = harness.graph.find_branch_upstream("same");
    EXPECT_EQ(same.upstream, "origin/same");
    EXPECT_EQ(same.ahead + same.behind, 0u);
    const branch_upstream_counts lost = harness.graph.find_branch_upstream("lost");
    // A configured upstream whose ref is absent is reported as an empty name, the test's sign for
    // having none.
    EXPECT_EQ(lost.upstream, "");
}

// Past the first screen, commits are placed from the commit-graph file where it lists them, or
// else from the packs' commit index, and their details (author, times and zones) wait for the
// read of their row; what was read is git's. Either way a parent that is no commit fails alone.
TEST(load_commit_graph, commits_read_ahead_carry_what_git_reads) {
    for (const bool with_graph_file : {false, true}) {
        SCOPED_TRACE(with_graph_file ? "with a commit-graph file" : "without one");
        git_repository repository;
        std::ostringstream stream;
        // Commits 1 to 100 form a line. Then 101 follows 99 and 102 follows 100; from there odd
        // commits continue main and merge the side commit before them, as 103 has parents 101 and
        // 102, while even ones continue side. Commit 160 is reachable from side alone, so both
        // branches are needed to list all 160.
        for (int i = 1; i <= 160; ++i) {
            const std::string message = "commit " + std::to_string(i) + "\n";
            const std::string branch = i > 100 && i % 2 == 0 ? "side" : "main";
            // Author and committer get different people, times and zones, so that swapped fields
            // show. Commit 8 is by "Dev 3" at 1500000240 +0830 and committed at 1500000480 -0100.
            // The data line must give the exact byte count of the message, its newline included.
            stream << "commit refs/heads/" << branch << "\nmark :" << i << "\nauthor Dev " << i % 5 << " <dev"
                   << i % 5 << "@example.com> " << 1500000000 + 30 * i << " +0" << i % 10
                   << "30\ncommitter C O Mitter"
                   << " <c@example.com> " << 1500000000 + 60 * i << " -0" << i % 7 << "00\ndata "
                   << message.size() << "\n"
                   << message;
            if (i == 102)
                stream << "from :100\n";
            else if (i > 1 && i != 101 && i % 2 == 1 && i > 100)
                stream << "from :" << i - 2 << "\nmerge :" << i - 1 << "\n";
            else if (i > 1)
                stream << "from :" << (i > 100 ? i - 2 : i - 1) << "\n";
            stream << "\n";
        }
        const command_output imported =
            git_with_environment(repository.path(), {"fast-import", "--quiet"}, {}, stream.str());
        ASSERT_EQ(imported.exit_code, 0) << imported.err;
        // Names the branch outright, so the result does not depend on which initial branch name
        // git is configured with.
        repository.git({"symbolic-ref", "HEAD", "refs/heads/main"});
        if (with_graph_file)
            repository.git({"commit-graph", "write", "--reachable"});
        // A commit whose parent is a blob, added after the file was written.
        const std::string blob =
            repository.git({"hash-object", "-w", "--stdin"}, "not a commit\n").substr(0, 40);
        // An empty input stored as a tree is the empty tree, which gives the odd commit a real
        // tree and leaves the parent as its one defect.
        const std::string tree =
            repository.git({"hash-object", "-w", "-t", "tree", "--stdin"}, "").substr(0, 40);
        const std::string odd_text = "tree " + tree + "\nparent " + blob +
                                     "\nauthor A <a@example.com> 1500100000 +0000\n"
                                     "committer A <a@example.com> 1500100000 +0000\n\nodd\n";
        // The --literally option makes git store the text without checking its format. The object
        // is written loose, so neither the packs nor the commit-graph file list it.
        const std::string odd =
            repository.git({"hash-object", "-w", "-t", "commit", "--literally", "--stdin"}, odd_text)
                .substr(0, 40);
        repository.git({"update-ref", "refs/heads/odd", odd});

        loader_harness harness;
        harness.request(harness.request_of(repository));
        ASSERT_TRUE(harness.wait_idle(1));
        // Tabs separate the fields because author names contain spaces. Only main and side are
        // listed, which keeps the odd commit out of the loop; it is checked on its own at the end.
        std::istringstream listed(
            repository.git({"log", "--format=%H%x09%an%x09%ae%x09%ad%x09%cd", "--date=raw", "main", "side"}));
        std::string line;
        size_t checked = 0, left_for_rows = 0;
        // Kept for the rest of this pass, since the loop holds on to pointers and references into
        // the graph.
        mutex_lock hold(harness.graph.lock);
        while (std::getline(listed, line)) {
            std::vector<std::string> fields;
            std::istringstream split(line);
            for (std::string field; std::getline(split, field, '\t');)
                fields.push_back(field);
            ASSERT_EQ(fields.size(), 5u) << line;
            const commit_summary* node = harness.graph.find_commit(
                ostrel::object_id_from_hex(fields[0].data(), fields[0].data() + 40));
            ASSERT_NE(node, nullptr) << line;
            ASSERT_TRUE(node->is_loaded()) << line;
            ++checked;
            // A commit can be loaded, with its place in the history known, and still have no
            // details. Such commits are counted and skipped; any other must have its details and
            // agree with git.
            if (node->details() == commit_details_state::missing) {
                ++left_for_rows;
                continue;
            }
            ASSERT_TRUE(node->has_details()) << line;
            // The node stores an index into the graph's author table, not the name itself.
            const commit_author& author = harness.graph.authors()[node->author];
            EXPECT_EQ(std::string(author.name), fields[1]) << line;
            EXPECT_EQ(std::string(author.email), fields[2]) << line;
            EXPECT_EQ(node->author_time, raw_time(fields[3].substr(0, fields[3].find(' ')),
                                                  fields[3].substr(fields[3].find(' ') + 1)))
                << line;
            EXPECT_EQ(node->committer_time(), raw_time(fields[4].substr(0, fields[4].find(' ')),
                                                       fields[4].substr(fields[4].find(' ') + 1)))
                << line;
        }
        // Guards the loop above: an empty or shortened log would otherwise pass without comparing
        // anything.
        EXPECT_EQ(checked, 160u);
        // The first screen is read from the objects; the rest of the history's commits are not.
        EXPECT_GT(left_for_rows, 90u);
        const commit_summary* odd_node =
            harness.graph.find_commit(ostrel::object_id_from_hex(odd.data(), odd.data() + 40));
        ASSERT_NE(odd_node, nullptr);
        // The child counts as loaded although its parent cannot be; the failure stays on the
        // parent's own node, which remains linked from the child.
        EXPECT_TRUE(odd_node->is_loaded());
        ASSERT_EQ(odd_node->parent_count, 1u);
        EXPECT_EQ(odd_node->parent(0)->state(), commit_load_state::failed);
    }
}
