// The read-ahead's plan (every commit the file reaches from the starts, newest first) and its
// workers, which take the plan in small runs and read each commit as the loader would.
#include "corvane/operations/graph/commit_prefetch.h"

#include "corvane/operations/graph/graph_commit.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/signature.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr uint32_t no_slot = UINT32_MAX;
// Commits a worker takes at once: few enough that the loader rarely waits behind a long run.
constexpr uint64_t run_length = 32;
// How far past the loader the workers go on when it overtakes them: reading the commits it is
// about to read itself would only make it wait for them.
constexpr uint64_t lead_when_overtaken = 2 * run_length;

} // namespace

commit_prefetch::commit_prefetch(SP<ostrel::object_store> store, std::vector<ostrel::object_id> starts,
                                 uint32_t workers)
    : store_(std::move(store)), starts_(std::move(starts)) {
    for (uint32_t i = 0; i < workers; ++i) {
        auto w = std::make_unique<worker>();
        w->owner = this;
        w->planner = i == 0;
        auto started = create_thread(run_worker, w.get());
        if (!started.ok())
            break;
        w->thread = started.release_value();
        workers_.push_back(std::move(w));
    }
}

// Every commit the file reaches from the starts, newest first, and a waiting record for each.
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
    slot_of_.assign(total, no_slot);
    for (size_t i = 0; i < order_.size(); ++i)
        slot_of_[order_[i]] = static_cast<uint32_t>(i);
    records_ = std::make_unique<prefetched_commit[]>(order_.size());
}

commit_prefetch::~commit_prefetch() {
    stop_.store(true, std::memory_order_release);
    for (auto& w : workers_)
        join_thread(w->thread);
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
        if (self.stop_.load(std::memory_order_acquire))
            return 0;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    while (!self.stop_.load(std::memory_order_acquire)) {
        const uint64_t first = self.next_.fetch_add(run_length, std::memory_order_relaxed);
        if (first >= self.order_.size())
            break;
        const uint64_t end = std::min<uint64_t>(first + run_length, self.order_.size());
        for (uint64_t slot = first; slot < end; ++slot)
            self.read_one(w, static_cast<uint32_t>(slot));
    }
    return 0;
}

// As the loader reads a commit: anything that is not a commit object that parses fails it.
void commit_prefetch::read_one(worker& w, uint32_t slot) {
    prefetched_commit& record = records_[slot];
    uint8_t state = prefetched_commit::waiting;
    if (!record.state.compare_exchange_strong(state, prefetched_commit::claimed, std::memory_order_acq_rel))
        return; // the loader got there first
    const ostrel::object_id id = file_->id_at(order_[slot]);
    const graph_commit read = read_graph_commit(*store_, id, nullptr, w.scratch);
    const ostrel::commit& parsed = read.parsed;
    if (!parsed.valid) {
        record.state.store(prefetched_commit::failed, std::memory_order_release);
        return;
    }
    const ostrel::signature& author = read.author;
    const ostrel::signature& committer = read.committer;
    record.author_name = w.names.copy(author.name);
    record.author_email = w.names.copy(author.email);
    record.commit_time = ostrel::pack_time(committer.seconds, committer.offset_minutes);
    record.author_time = ostrel::pack_time(author.seconds, author.offset_minutes);
    record.state.store(prefetched_commit::read, std::memory_order_release);
}

const prefetched_commit* commit_prefetch::wait_for(const ostrel::object_id& id, uint32_t& position) const {
    if (!planned_.load(std::memory_order_acquire) || order_.empty() || !file_->find(id, position))
        return nullptr;
    return wait_for_position(position);
}

const prefetched_commit* commit_prefetch::wait_for_position(uint32_t position) const {
    if (!planned_.load(std::memory_order_acquire) || order_.empty() || position >= slot_of_.size() ||
        slot_of_[position] == no_slot)
        return nullptr;
    const uint32_t slot = slot_of_[position];
    const prefetched_commit& record = records_[slot];
    uint8_t state = prefetched_commit::waiting;
    if (record.state.compare_exchange_strong(state, prefetched_commit::claimed, std::memory_order_acq_rel)) {
        // The loader is ahead of the workers: they go on further ahead, so that the two read
        // different commits instead of one waiting for the other.
        const uint64_t lead = uint64_t(slot) + lead_when_overtaken;
        uint64_t next = next_.load(std::memory_order_relaxed);
        while (next < lead && !next_.compare_exchange_weak(next, lead, std::memory_order_relaxed)) {
        }
        return nullptr;
    }
    // A worker holds it: a wait of one commit's read at most.
    while ((state = record.state.load(std::memory_order_acquire)) == prefetched_commit::claimed)
        std::this_thread::yield();
    return &record;
}
