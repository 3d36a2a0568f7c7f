// The frontier reader's thread and the claims that make each commit read once, by the thread or
// by the loader.
#include "corvane/operations/graph/commit_frontier_reader.h"

#include "corvane/operations/graph/graph_commit.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/signature.h"

#include <thread>

commit_frontier_reader::commit_frontier_reader(SP<ostrel::object_store> store) : store_(std::move(store)) {
    auto started = create_thread(run_thread, this);
    if (started.ok()) {
        thread_ = started.release_value();
        started_ = true;
    }
}

commit_frontier_reader::~commit_frontier_reader() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (started_)
        join_thread(thread_);
}

uint32_t commit_frontier_reader::run_thread(void* parameter) {
    set_thread_name("commit_frontier");
    static_cast<commit_frontier_reader*>(parameter)->run();
    return 0;
}

void commit_frontier_reader::run() {
    for (;;) {
        frontier_commit* record = nullptr;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            if (!stop_ && queue_.empty()) {
                sleeping_ = true;
                wake_.wait(hold, [&] { return stop_ || !queue_.empty(); });
                sleeping_ = false;
            }
            if (stop_)
                return;
            record = queue_.front();
            queue_.pop_front();
        }
        uint8_t state = frontier_commit::waiting;
        if (record->state.compare_exchange_strong(state, frontier_commit::claimed, std::memory_order_acq_rel))
            read_one(*record);
    }
}

// As the loader reads a commit: anything that is not a commit object that parses fails it.
void commit_frontier_reader::read_one(frontier_commit& record) {
    const graph_commit read = read_graph_commit(*store_, record.node->id, nullptr, scratch_);
    const ostrel::commit& parsed = read.parsed;
    if (!parsed.valid) {
        record.state.store(frontier_commit::failed, std::memory_order_release);
        return;
    }
    const ostrel::signature& author = read.author;
    const ostrel::signature& committer = read.committer;
    record.author_name.assign(author.name.begin, author.name.end);
    record.author_email.assign(author.email.begin, author.email.end);
    record.commit_time = ostrel::pack_time(committer.seconds, committer.offset_minutes);
    record.author_time = ostrel::pack_time(author.seconds, author.offset_minutes);
    record.parents.clear();
    for (uint64_t i = 0; i < parsed.parent_count(); ++i)
        record.parents.push_back(parsed.parent(i));
    record.state.store(frontier_commit::read, std::memory_order_release);
}

// The record the node's graph_position names, when it is still the node's.
frontier_commit* commit_frontier_reader::record_of(commit_summary* node) {
    if (node->graph_position == 0 || node->graph_position > records_.size())
        return nullptr;
    frontier_commit* record = &records_[node->graph_position - 1];
    return record->node == node ? record : nullptr;
}

void commit_frontier_reader::want_parents(commit_summary* node) {
    if (!started_)
        return;
    frontier_commit* wanted[8];
    uint32_t count = 0;
    for (uint32_t i = 0; i < node->parent_count && count < 8; ++i) {
        commit_summary* parent = node->parent(i);
        if (!parent->is_unloaded() || record_of(parent))
            continue;
        frontier_commit* record = nullptr;
        if (!free_.empty()) {
            parent->graph_position = free_.back() + 1;
            free_.pop_back();
            record = &records_[parent->graph_position - 1];
        } else {
            records_.emplace_back();
            parent->graph_position = static_cast<uint32_t>(records_.size());
            record = &records_.back();
            record->index = parent->graph_position - 1;
        }
        record->node = parent;
        record->state.store(frontier_commit::waiting, std::memory_order_release);
        wanted[count++] = record;
    }
    if (count == 0)
        return;
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        queue_.insert(queue_.end(), wanted, wanted + count);
        wake = sleeping_;
    }
    // Only a sleeping thread needs the system call.
    if (wake)
        wake_.notify_one();
}

frontier_commit* commit_frontier_reader::take(commit_summary* node) {
    frontier_commit* record = record_of(node);
    if (!record)
        return nullptr;
    uint8_t state = frontier_commit::waiting;
    if (record->state.compare_exchange_strong(state, frontier_commit::claimed, std::memory_order_acq_rel)) {
        // Ours now: the thread skips it; the caller reads the commit itself.
        release(record);
        return nullptr;
    }
    // The thread holds it: a wait of one commit's read at most.
    while ((state = record->state.load(std::memory_order_acquire)) == frontier_commit::claimed)
        std::this_thread::yield();
    return record;
}

void commit_frontier_reader::release(frontier_commit* record) {
    record->node->graph_position = 0;
    record->node = nullptr;
    record->state.store(frontier_commit::free, std::memory_order_release);
    free_.push_back(record->index);
}
