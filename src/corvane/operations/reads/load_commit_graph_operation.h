// Keeps a tab's commit graph in step with the repository's refs: one long-lived thread that wakes
// for each request, loads what the new refs reach (newest first), reports the history order in
// timed chunks and then complete, and recomputes each local branch's ahead/behind figures.
#pragma once

#include "core/concurrency/locks.h"
#include "core/concurrency/thread.h"
#include "core/memory/ref_counted.h"
#include "corvane/operations/graph/commit_summary.h"
#include "corvane/operations/operations/operation_result.h"
#include "corvane/operations/operations/repository_operation.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/object_store.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class commit_graph;
struct tag_record;
class work_queue;

namespace ostrel {
struct ref_entry;
} // namespace ostrel

// A ref as the loader keeps it: its own copy of the name.
struct graph_ref {
    std::string name;
    ostrel::object_id id;
};

std::vector<graph_ref> graph_refs_of(const std::vector<ostrel::ref_entry>& entries);

// The refs of one repository snapshot.
struct commit_graph_request {
    SP<ostrel::object_store> store;
    ostrel::object_id head; // zero when HEAD names no commit
    std::vector<graph_ref> local_branches;
    std::vector<graph_ref> remote_branches;
    std::vector<graph_ref> tags;
    std::vector<ostrel::object_id> stashes;
    // (local branch, its upstream as remote_branches names it)
    std::vector<std::pair<std::string, std::string>> upstream_pairs;
};

// first_chunk: the first chunk of this request; complete: the whole order, replacing the chunks.
// std::functions: each is one notice or question, given as a lambda of the repository service.
using commit_graph_loaded_callback =
    std::function<void(bool first_chunk, bool complete, std::vector<commit_summary*>&& commits)>;
using commit_graph_idle_callback = std::function<void()>;
// Seconds of a monotonic clock; tests inject their own.
using commit_graph_clock = std::function<double()>;

class load_commit_graph_repository_operation : public repository_operation, public ref_counted {
public:
    // On the delivery queue: replaces any request not processed yet and wakes the thread.
    virtual void set_request(commit_graph_request request) = 0;
};

class load_commit_graph_operation final : public load_commit_graph_repository_operation {
public:
    // The commits of the first screen, sent as soon as the first walk of the operation has
    // loaded them.
    static constexpr uint64_t first_screen_commits = 50;

    load_commit_graph_operation(commit_graph* graph, commit_graph_loaded_callback loaded,
                                commit_graph_idle_callback idle, commit_graph_clock clock);
    ~load_commit_graph_operation() override;

    // On the delivery queue: no callback runs after this, and the thread leaves at its next check.
    void cancel() override;
    void set_request(commit_graph_request request) override;

    // The thread body: returns once cancelled.
    void run(work_queue& delivery);

    const operation_result& result() const { return result_; }

private:
    struct walk_state;

    bool stopped() const { return stopped_.load(std::memory_order_acquire) != 0; }
    void process(work_queue& delivery, const commit_graph_request& request);
    void merge_tags(walk_state& walk, std::vector<tag_record*>& tags);
    void walk_history(work_queue& delivery, walk_state& walk);
    void update_upstreams(const commit_graph_request& request);
    void post_loaded(work_queue& delivery, bool first_chunk, bool complete,
                     std::vector<commit_summary*> commits);
    void post_idle(work_queue& delivery);

    commit_graph_loaded_callback loaded_callback_;
    commit_graph_idle_callback idle_callback_;
    operation_result result_;
    commit_graph* graph_;
    commit_graph_clock clock_;
    std::atomic<uint8_t> stopped_{0};
    mutex request_lock_;
    commit_graph_request request_;
    semaphore wake_{0};
    std::atomic<bool> request_waiting_{false}; // set with request_ under request_lock_
    bool delivered_ = false;                   // thread only
    // Thread only: what the previous request left, to tell what changed.
    std::vector<tag_record*> previous_tags_;
    std::vector<commit_summary*> previous_starts_;
};

// The loader with its thread started: the operation with the caller's reference, and the thread,
// which holds its own reference and calls `ended` on its way out.
struct commit_graph_loader {
    SP<load_commit_graph_operation> operation;
    thread_handle thread;
};

result<commit_graph_loader> start_commit_graph_loader(commit_graph* graph,
                                                      commit_graph_loaded_callback loaded,
                                                      commit_graph_idle_callback idle, work_queue& delivery,
                                                      std::function<void()> ended,
                                                      commit_graph_clock clock = nullptr);
