// The commit graph's loader on a queue the test drains by hand, with its deliveries recorded and
// an injected chunk clock.
#pragma once

#include "core/concurrency/queue_runner.h"
#include "core/concurrency/work_queue.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/reads/load_commit_graph_operation.h"
#include "support/git_fixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

class source_harness;

struct graph_delivery {
    enum kind_type { chunk, complete, idle } kind;
    bool first_chunk = false;
    std::vector<commit_summary*> commits;
};

// A history of `count` commits on main, one minute apart, made with fast-import: commit i has
// the subject "commit i".
void make_linear_history(const git_repository& repository, int count, int64_t first_time = 1600000000);

// A history of `count` commits over three files, made with fast-import, each commit ten seconds
// after the previous one: main, three side branches that start from main and merge back every
// 50 commits, an octopus merge of all three every 1000 commits, a remote-tracking branch and a
// lightweight tag every 500 commits.
void make_branchy_history(const git_repository& repository, int count);

class loader_harness {
public:
    // clock: the loader's chunk clock; null keeps it still, so only the first-screen chunk is sent.
    explicit loader_harness(commit_graph_clock clock = nullptr);
    ~loader_harness();

    // The request of the repository's current refs, as a git-directory rescan of a source reads
    // them; the source (whose file system the store reads through) lives as long as the harness.
    commit_graph_request request_of(const git_repository& repository);

    void request(commit_graph_request request) { loader.operation->set_request(std::move(request)); }
    // Pumps until `count` idle deliveries arrived in all; false on time-out.
    bool wait_idle(int count);
    int idle_count() const;
    // The hexadecimal ids of the last complete delivery.
    std::vector<std::string> last_complete_ids() const;

    commit_graph graph;
    work_queue delivery;
    manual_queue_runner runner{delivery};
    std::vector<graph_delivery> deliveries;
    commit_graph_loader loader;

private:
    std::vector<std::unique_ptr<source_harness>> sources_;
};

// The ids git's rev-list --date-order lists for the revisions.
std::vector<std::string> git_date_order(const git_repository& repository,
                                        const std::vector<std::string>& revisions);

std::vector<std::string> hex_ids(const std::vector<commit_summary*>& commits);

} // namespace test_support
