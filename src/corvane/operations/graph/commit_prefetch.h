// Reads the details the history loader leaves out when git's commit-graph file gives it each
// commit's parents and commit time: worker threads read the author, author time and committer
// zone of every commit the file reaches from the load's starts, newest first, and write them into
// the graph's nodes. They run beside the loader and on after it reported the complete list. The
// file is opened and the plan made on a worker, so the loader never waits for either.
#pragma once

#include "core/concurrency/locks.h"
#include "core/concurrency/thread.h"
#include "core/memory/ref_counted.h"
#include "ostrel/objects/commit_graph_file.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/object_store.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class commit_graph;

class commit_prefetch {
public:
    // Starts `workers` threads (at least one) over every commit of the store's commit-graph file
    // reachable from those of `starts` it holds; they read nothing when there is no file or it
    // holds none. A node that another thread gave its details first is skipped.
    commit_prefetch(SP<ostrel::object_store> store, commit_graph* graph,
                    std::vector<ostrel::object_id> starts, uint32_t workers);
    // Stops the workers and joins them.
    ~commit_prefetch();
    commit_prefetch(const commit_prefetch&) = delete;
    commit_prefetch& operator=(const commit_prefetch&) = delete;

    // Waits until every commit of the plan has been read (by the workers or a helper); false on
    // time-out.
    bool wait_done(int32_t milliseconds);
    // Reads runs of the plan on the calling thread too, until the plan is through or `should_stop`
    // says so (asked before each run); returns at once when the plan is not made yet.
    void help(const std::function<bool()>& should_stop);

private:
    struct worker {
        commit_prefetch* owner = nullptr;
        bool planner = false; // the one that opens the file and makes the plan
        std::vector<uint8_t> scratch;
        thread_handle thread;
    };
    static uint32_t run_worker(void* parameter);
    void plan();
    void read_runs(std::vector<uint8_t>& scratch, const std::function<bool()>& should_stop);
    void read_run(std::vector<uint8_t>& scratch, uint64_t first, uint64_t end);
    void worker_ended();

    SP<ostrel::object_store> store_;
    commit_graph* graph_;
    std::vector<ostrel::object_id> starts_;
    std::atomic<bool> planned_{false}; // the fields below are set before it (release)
    SP<const ostrel::commit_graph_file> file_;
    std::vector<uint32_t> order_;   // positions, newest commit time first
    std::atomic<uint64_t> next_{0}; // the next slot of order_ a worker takes
    std::atomic<bool> stop_{false};
    std::atomic<uint32_t> running_{0};
    std::atomic<uint64_t> finished_{0}; // slots written
    semaphore done_{0};                 // posted once the last worker has ended
    std::vector<std::unique_ptr<worker>> workers_;
};
