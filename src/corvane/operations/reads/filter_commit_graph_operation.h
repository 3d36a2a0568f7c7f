// The history search: one query on its own thread over a tab's commit graph, newest first,
// streaming the matches in timed chunks while the graph may still be loading.
#pragma once

#include "core/concurrency/locks.h"
#include "core/concurrency/thread.h"
#include "core/memory/ref_counted.h"
#include "corvane/operations/graph/commit_summary.h"
#include "corvane/operations/graph/filter_commit_data.h"
#include "corvane/operations/operations/operation_result.h"
#include "corvane/operations/operations/repository_operation.h"
#include "corvane/operations/query/query_node.h"
#include "corvane/operations/reads/load_commit_graph_operation.h"
#include "ostrel/attributes/attribute_store.h"
#include "ostrel/objects/object_id.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class commit_graph;
class work_queue;

namespace ostrel {
class attribute_store;
class object_store;
class commit;
} // namespace ostrel

// The refs a search starts from, as the loader's request holds them.
struct filter_commit_graph_request {
    SP<ostrel::object_store> store;
    SP<ostrel::attribute_store> attributes;
    ostrel::object_id head;
    std::vector<graph_ref> local_branches;
    std::vector<graph_ref> remote_branches;
    std::vector<graph_ref> tags;
    std::vector<ostrel::object_id> stashes;
    // The loader has already loaded all these refs reach (see set_loader_idle).
    bool loader_idle = false;
};

filter_commit_graph_request filter_request_of(const commit_graph_request& request,
                                              SP<ostrel::attribute_store> attributes);

// (query, first_chunk, complete, matched commits, their match details): each delivery carries
// only what matched since the previous one of the same pass.
using filter_commit_graph_callback =
    std::function<void(std::string, bool first_chunk, bool complete, std::vector<commit_summary*>&&,
                       std::vector<filter_commit_data>&&)>;

class filter_commit_graph_repository_operation : public repository_operation, public ref_counted {
public:
    // On the delivery queue: the newest refs; a pass running finishes, then the search repeats.
    virtual void set_request(filter_commit_graph_request request) = 0;
    // On the delivery queue, from the loader's idle notice: the loader has loaded all that the
    // current request reaches, so a commit still unloaded never will be and is not waited for.
    virtual void set_loader_idle() = 0;
};

class filter_commit_graph_operation final : public filter_commit_graph_repository_operation {
public:
    // How long a search sleeps between looks at a commit the loader has not reached.
    static constexpr int32_t load_poll_milliseconds = 100;

    // `root` is the caller's explicit root commit (zero when none); `work_tree` is the
    // repository's work-tree path, for file terms given as absolute paths.
    filter_commit_graph_operation(commit_graph* graph, std::string query, const ostrel::object_id& root,
                                  std::string work_tree, filter_commit_graph_callback callback,
                                  commit_graph_clock clock = nullptr);
    ~filter_commit_graph_operation() override;

    void cancel() override;
    void set_request(filter_commit_graph_request request) override;
    void set_loader_idle() override;

    // The thread body: returns once cancelled.
    void run(work_queue& delivery);

    const operation_result& result() const { return result_; }

private:
    struct pass_state;

    bool stopped() const { return stopped_.load(std::memory_order_acquire) != 0; }
    void choose_root(const query_node& tree, const filter_commit_graph_request& request);
    void run_pass(work_queue& delivery, query_node& tree, const filter_commit_graph_request& request);
    void push_candidate(pass_state& pass, commit_summary* node, std::shared_ptr<query_node> tree);
    // Pushes the parents of a merge for a query that follows a file (see the definition).
    void push_merge_sides(pass_state& pass, commit_summary* node, const std::shared_ptr<query_node>& tree,
                          bool first_side_starts, std::shared_ptr<query_node> spare);
    // `file_starts` (may be null) hears whether a file term found its file added against that
    // parent with no older name (commit_matcher::file_starts_here).
    bool evaluate(pass_state& pass, commit_summary* node, uint64_t parent_index, query_node& tree,
                  filter_commit_data* data, bool* file_starts);
    void store_details(commit_summary& node, const ostrel::commit& parsed);
    void post(work_queue& delivery, bool first_chunk, bool complete, std::vector<commit_summary*> commits,
              std::vector<filter_commit_data> data);
    // Ends a pass that ran out of memory as complete, with no more matches.
    void end_failed_pass(work_queue& delivery);

    filter_commit_graph_callback callback_;
    operation_result result_;
    commit_graph* graph_;
    std::string query_;
    ostrel::object_id root_;
    std::string work_tree_;
    commit_graph_clock clock_;
    std::atomic<uint8_t> stopped_{0};
    // The same as stopped_, in the form tree comparisons and rename detection poll.
    volatile uint8_t stop_flag_ = 0;
    std::atomic<uint8_t> loader_idle_{0};
    // Whether the current pass has delivered nothing yet; the search thread's own.
    bool first_chunk_ = true;
    mutex request_lock_;
    filter_commit_graph_request request_;
    semaphore wake_{0};
    // Posted by cancel, so that a wait for an unloaded commit ends at once.
    semaphore cancelled_{0};
};

// The search with its thread started; the thread holds its own reference and calls `ended` on
// its way out.
struct commit_graph_filter {
    SP<filter_commit_graph_operation> operation;
    thread_handle thread;
};

result<commit_graph_filter> start_commit_graph_filter(commit_graph* graph, std::string query,
                                                      const ostrel::object_id& root, std::string work_tree,
                                                      filter_commit_graph_callback callback,
                                                      work_queue& delivery, std::function<void()> ended,
                                                      commit_graph_clock clock = nullptr);
