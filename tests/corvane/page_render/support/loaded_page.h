// A browse page over a repository made with git whose history comes from the real commit-graph
// loader, as the repository service delivers it, and commits made at chosen times.
#pragma once

#include "corvane/browse/support/running_page.h"
#include "corvane/operations/reads/graph_request.h"
#include "support/delivery_pump.h"

#include <sstream>
#include <string>
#include <vector>

namespace page_test {

// Committer and author date of the n-th commit of a fixture: half an hour apart from 10:00 UTC
// on 14 September 2020, so that all fall on the same day in most time zones.
inline std::string fixture_date(int n) {
    return std::to_string(1600041600 + 10 * 3600 + n * 1800) + " +0000";
}

struct loaded_page : browse_test::running_page {
    loaded_page() : running_page(false) {}
    ~loaded_page() {
        if (loading)
            loading->cancel();
    }

    // Writes `name` holding its own name and commits everything at the n-th fixture date.
    void commit_at(const std::string& name, int n) {
        repo.write(name, name + "\n");
        repo.git({"add", "-A"});
        git_at(n, {"commit", "-q", "-m", name});
    }
    // A git command run at the n-th fixture date.
    void git_at(int n, const std::vector<std::string>& arguments) {
        const std::string date = fixture_date(n);
        const test_support::command_output out = test_support::git_with_environment(
            repo.path(), arguments, {"GIT_AUTHOR_DATE=" + date, "GIT_COMMITTER_DATE=" + date});
        ASSERT_EQ(out.exit_code, 0) << out.err;
    }

    // Rescans, then lets the commit-graph loader deliver the whole history to the page.
    void load_history() {
        ostrel::repository_snapshot snapshot = source->rescan();
        commit_graph_request request = commit_graph_request_of(snapshot);
        update(browse_messages::repository_snapshot{std::move(snapshot), 0});
        const int idle_before = idles;
        if (!loading)
            loading = source->source->load_commit_graph(
                page.subscriptions({}).graph,
                [this](bool first_chunk, bool complete, std::vector<commit_summary*>&& commits) {
                    update(browse_messages::commit_graph_loaded{first_chunk, complete, std::move(commits)});
                },
                [this] { ++idles; });
        ASSERT_TRUE(loading);
        loading->set_request(std::move(request));
        ASSERT_TRUE(test_support::pump_until(source->runner, [&] { return idles > idle_before; }));
    }

    // The full ids git lists, in its order.
    std::vector<std::string> git_ids(const std::vector<std::string>& arguments) const {
        std::vector<std::string> out;
        std::istringstream listing(repo.git(arguments));
        for (std::string line; std::getline(listing, line);)
            out.push_back(line);
        return out;
    }
    int32_t row_of(const std::string& revision) { return page.history.index_of(node(revision)); }

    SP<load_commit_graph_repository_operation> loading;
    int idles = 0;
};

} // namespace page_test
