// Reads ahead of the history loader where no commit-graph file shows the history: the parents of
// the commits the loader has placed are the ones it will need next, so one thread reads and
// parses them while the loader links the graph.
#pragma once

#include "core/concurrency/thread.h"
#include "core/memory/ref_counted.h"
#include "corvane/operations/graph/commit_summary.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/object_store.h"
#include "ostrel/objects/packed_time.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// One commit as the reader thread read it. Whoever claims it first (the thread, or the loader when
// it gets there first) reads it; the thread sets the fields before `state` becomes read or
// failed (release).
struct frontier_commit {
    enum : uint8_t { waiting = 0, read = 1, failed = 2, claimed = 3, free = 4 };
    std::atomic<uint8_t> state{free};
    commit_summary* node = nullptr; // set by the loader before the record is queued
    uint32_t index = 0;             // in the reader's records
    std::string author_name;
    std::string author_email;
    ostrel::packed_time commit_time = 0;
    ostrel::packed_time author_time = 0;
    std::vector<ostrel::object_id> parents;
};

class commit_frontier_reader {
public:
    explicit commit_frontier_reader(SP<ostrel::object_store> store);
    // Stops the thread and joins it.
    ~commit_frontier_reader();
    commit_frontier_reader(const commit_frontier_reader&) = delete;
    commit_frontier_reader& operator=(const commit_frontier_reader&) = delete;

    // Whether the thread runs: without it every read falls to the loader.
    bool running() const { return started_; }
    // Loader: the unloaded parents of `node` (its first eight) will be needed; each is queued
    // once. Uses the parents' graph_position to find their records again.
    void want_parents(commit_summary* node);
    // Loader: the node's record once the thread has read it (waiting for a read under way), or
    // null when the thread has not taken it: the caller reads it itself (and the thread will
    // not). Hand a record back with release() once its fields are copied.
    frontier_commit* take(commit_summary* node);
    void release(frontier_commit* record);

private:
    static uint32_t run_thread(void* parameter);
    void run();
    void read_one(frontier_commit& record);
    frontier_commit* record_of(commit_summary* node);

    SP<ostrel::object_store> store_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<frontier_commit*> queue_; // under mutex_
    // Grown and indexed by the loader alone; the thread holds only the pointers it was handed,
    // which stay valid as the deque grows.
    std::deque<frontier_commit> records_;
    std::vector<uint32_t> free_; // loader only
    bool stop_ = false;          // under mutex_
    bool sleeping_ = false;      // under mutex_: the thread waits for work
    bool started_ = false;
    std::vector<uint8_t> scratch_; // the thread's
    thread_handle thread_;
};
