// The details read-ahead's plan (every commit the file reaches from the starts, newest first) and
// its workers, which take the plan in small runs: the reads outside the graph's lock, then one
// locked pass that writes what the worker claimed.
#include "corvane/operations/graph/commit_prefetch.h"

#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/graph/graph_commit.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/signature.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace {

// Commits a worker takes at once: the graph's lock is taken once per run, not per commit.
constexpr uint64_t run_length = 32;

// One commit of a run as its worker read it: copies, as the read buffer is reused.
struct read_details {
    ostrel::object_id id;
    bool valid = false;
    std::string author_name;
    std::string author_email;
    ostrel::packed_time author_time = 0;
    int32_t committer_zone = 0;
};

} // namespace

commit_prefetch::commit_prefetch(SP<ostrel::object_store> store, commit_graph* graph,
                                 std::vector<ostrel::object_id> starts, uint32_t workers)
    : store_(std::move(store)), graph_(graph), starts_(std::move(starts)) {
    workers = std::max<uint32_t>(workers, 1);
    running_.store(workers, std::memory_order_relaxed);
    for (uint32_t i = 0; i < workers; ++i) {
        auto w = std::make_unique<worker>();
        w->owner = this;
        w->planner = workers_.empty();
        auto started = create_thread(run_worker, w.get());
        if (!started.ok()) {
            // The workers started before may all have ended already.
            if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
                planned_.load(std::memory_order_acquire) &&
                finished_.load(std::memory_order_acquire) == order_.size())
                done_.post();
            continue;
        }
        w->thread = started.release_value();
        workers_.push_back(std::move(w));
    }
    if (workers_.empty())
        done_.post();
}

commit_prefetch::~commit_prefetch() {
    stop_.store(true, std::memory_order_release);
    for (auto& w : workers_)
        join_thread(w->thread);
}

bool commit_prefetch::wait_done(int32_t milliseconds) {
    if (!done_.wait_for(milliseconds))
        return false;
    done_.post(); // for the next caller
    return true;
}

// Done once every slot is written, or once the last worker leaves a plan that is empty or stopped.
void commit_prefetch::worker_ended() {
    if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
        (stop_.load(std::memory_order_acquire) || finished_.load(std::memory_order_acquire) == order_.size()))
        done_.post();
}

// Every commit the file reaches from the starts, newest first: the order the history shows them
// in, near enough, so that the rows a user sees first get their details first.
void commit_prefetch::plan() {
    file_ = store_->commit_graph();
    if (!file_)
        return;
    const uint32_t total = file_->count();
    std::vector<uint8_t> seen(total, 0);
    for (const ostrel::object_id& id : starts_) {
        uint32_t position = 0;
        if (file_->find(id, position) && !seen[position]) {
            seen[position] = 1;
            order_.push_back(position);
        }
    }
    if (order_.empty())
        return;
    std::vector<uint32_t> parents;
    for (size_t i = 0; i < order_.size() && !stop_.load(std::memory_order_relaxed); ++i) {
        file_->parents_at(order_[i], parents);
        for (uint32_t parent : parents) {
            if (!seen[parent]) {
                seen[parent] = 1;
                order_.push_back(parent);
            }
        }
    }
    std::vector<uint8_t>().swap(seen);
    std::vector<int64_t> times(total);
    for (uint32_t position : order_)
        times[position] = file_->entry_at(position).commit_time;
    std::sort(order_.begin(), order_.end(),
              [&](uint32_t a, uint32_t b) { return times[a] != times[b] ? times[a] > times[b] : a < b; });
}

uint32_t commit_prefetch::run_worker(void* parameter) {
    worker& w = *static_cast<worker*>(parameter);
    commit_prefetch& self = *w.owner;
    set_thread_name("commit_prefetch");
    if (w.planner) {
        self.plan();
        self.planned_.store(true, std::memory_order_release);
    }
    while (!self.planned_.load(std::memory_order_acquire)) {
        if (self.stop_.load(std::memory_order_acquire)) {
            self.worker_ended();
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    self.read_runs(w.scratch, [] { return false; });
    self.worker_ended();
    return 0;
}

void commit_prefetch::help(const std::function<bool()>& should_stop) {
    if (!planned_.load(std::memory_order_acquire))
        return;
    std::vector<uint8_t> scratch;
    read_runs(scratch, should_stop);
}

// Takes the plan's next run until the plan is through, the prefetch stops or should_stop says so.
void commit_prefetch::read_runs(std::vector<uint8_t>& scratch, const std::function<bool()>& should_stop) {
    while (!stop_.load(std::memory_order_acquire) && !should_stop()) {
        const uint64_t first = next_.fetch_add(run_length, std::memory_order_relaxed);
        if (first >= order_.size())
            break;
        read_run(scratch, first, std::min<uint64_t>(first + run_length, order_.size()));
    }
}

// As the loader reads a commit: anything that is not a commit object that parses fails the
// details (the structure comes from the file and stands).
void commit_prefetch::read_run(std::vector<uint8_t>& scratch, uint64_t first, uint64_t end) {
    // Read without asking the graph first: only the first screen's commits and rows already
    // read for display have their details before the workers get there, and asking would take
    // the graph's lock once more per run.
    std::vector<read_details> reads(end - first);
    for (uint64_t slot = first; slot < end; ++slot)
        reads[slot - first].id = file_->id_at(order_[slot]);
    for (read_details& r : reads) {
        const graph_commit read = read_graph_commit(*store_, r.id, nullptr, scratch);
        if (!read.parsed.valid)
            continue;
        r.valid = true;
        r.author_name = read.author.name.to_string();
        r.author_email = read.author.email.to_string();
        r.author_time = ostrel::pack_time(read.author.seconds, read.author.offset_minutes);
        r.committer_zone = read.committer.offset_minutes;
    }
    mutex_lock hold(graph_->lock);
    for (const read_details& r : reads) {
        commit_summary* node = graph_->get_or_add_commit(r.id);
        if (r.valid)
            graph_->fill_details(node, substring(r.author_name), substring(r.author_email), r.author_time,
                                 r.committer_zone);
        else if (node->claim_details())
            node->fail_details();
    }
    if (finished_.fetch_add(end - first, std::memory_order_acq_rel) + (end - first) == order_.size())
        done_.post();
}
