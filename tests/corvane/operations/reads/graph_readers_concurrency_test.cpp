// Blame and commit editing share the history graph with its loader: blames on the read queue and
// an edit on the command queue while the loader thread fills the graph and the user-interface
// thread reads it.
#include "../source/source_test_support.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/reads/graph_request.h"

#include <gtest/gtest.h>

#include <string>

using test_support::git_repository;
using test_support::id_of;
using test_support::pump_until;
using test_support::source_harness;

// Twelve commits each add one line to f.txt. The loader, two blames and a polling reader then
// share one graph, and a rewording with a third blame follows once the first wait is met.
TEST(graph_readers_concurrency, blame_and_rewording_beside_the_loader) {
    git_repository repo;
    std::string text;
    for (int i = 0; i < 12; ++i) {
        text += "line " + std::to_string(i) + "\n";
        repo.write("f.txt", text);
        repo.commit_all("commit " + std::to_string(i));
    }
    source_harness harness(repo);
    for (const std::string& entry : test_support::git_environment()) {
        const size_t equals = entry.find('=');
        // Split at the first '=' only, so a value that contains '=' itself stays whole: A=b=c
        // gives A and b=c.
        harness.settings.git_env.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    }
    const ostrel::repository_snapshot snapshot = harness.rescan();
    const ostrel::object_id head = id_of(repo, "HEAD");

    commit_graph graph;
    int idle = 0;
    auto loader = harness.source->load_commit_graph(
        &graph, [](bool, bool, std::vector<commit_summary*>&&) {}, [&] { ++idle; });
    loader->set_request(commit_graph_request_of(snapshot));
    int blamed = 0;
    const auto blame = [&] {
        harness.source->blame(&graph, head, head, "f.txt", [&](const operation_result&, blame_data&& data) {
            // One more than the twelve commits that each own a line. The third blame expects the
            // same count, because head was resolved before the rewording and still names the old
            // tip.
            EXPECT_EQ(data.commits.size(), 13u);
            ++blamed;
        });
    };
    blame();
    blame();
    // The user-interface side reads the graph under its lock meanwhile.
    const auto read_graph = [&] {
        mutex_lock held(graph.lock);
        for (const char* revision : {"HEAD", "HEAD~6", "HEAD~11"})
            if (const commit_summary* node = graph.find_commit(id_of(repo, revision)))
                (void)node->subject;
        // Constant true lets the read stand first in both wait conditions, so it runs at every
        // poll, even while the counters are short.
        return true;
    };
    ASSERT_TRUE(pump_until(harness.runner, [&] { return read_graph() && idle >= 1 && blamed == 2; }));

    edit_commit_payload payload;
    payload.commit = id_of(repo, "HEAD~5");
    payload.graph = graph_handle(graph);
    payload.message = "reworded\n";
    payload.committer_name = "Edit Or";
    payload.committer_email = "editor@example.com";
    payload.committer_date = ostrel::pack_time(1800000000, 0);
    // HEAD is commit 11, so HEAD~5 is commit 6 and HEAD~6 its present parent: the reworded commit
    // keeps its place in the line.
    payload.parents = {id_of(repo, "HEAD~6")};
    auto edited = std::make_shared<test_support::command_log>();
    harness.source->run_command({payload}, file_diff_texts{},
                                std::make_unique<test_support::logging_events>(edited));
    // Nothing waits for the edit before this rescan and the next blame, so they may overlap it.
    loader->set_request(commit_graph_request_of(harness.rescan()));
    blame();
    ASSERT_TRUE(pump_until(harness.runner, [&] { return read_graph() && edited->finished && blamed == 3; }));
    EXPECT_TRUE(edited->result.success) << edited->result.message;
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s", "HEAD~5"}), "reworded\n");
    loader->cancel();
}
