// Reads ahead of the history loader: when git's commit-graph file knows the commits a load will
// reach, worker threads read their authors and times, newest first, while the loader walks. The
// file is opened and the plan made on a worker too, so the loader never waits for either.
#pragma once

#include "core/concurrency/thread.h"
#include "core/memory/memory_arena.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "ostrel/objects/commit_graph_file.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/object_store.h"
#include "ostrel/objects/packed_time.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// One commit as a worker read it. Whoever claims it first (a worker, or the loader when it gets
// there first) reads it; a worker sets the fields before `state` becomes read or failed (release).
struct prefetched_commit {
    enum : uint8_t { waiting = 0, read = 1, failed = 2, claimed = 3 };
    mutable std::atomic<uint8_t> state{waiting};
    substring author_name; // in the worker's arena
    substring author_email;
    ostrel::packed_time commit_time = 0;
    ostrel::packed_time author_time = 0;
};

class commit_prefetch {
public:
    // Starts `workers` threads over every commit of the store's commit-graph file reachable from
    // those of `starts` it holds; they read nothing when there is no file or it holds none.
    commit_prefetch(SP<ostrel::object_store> store, std::vector<ostrel::object_id> starts, uint32_t workers);
    // Stops the workers and joins them.
    ~commit_prefetch();
    commit_prefetch(const commit_prefetch&) = delete;
    commit_prefetch& operator=(const commit_prefetch&) = delete;

    // The commit's record once its worker is done with it, with its position in the file; null
    // for a commit the read-ahead does not cover, not yet, or that no worker has taken yet: the
    // caller then reads it itself (and no worker will).
    const prefetched_commit* wait_for(const ostrel::object_id& id, uint32_t& position) const;
    // The same for a commit whose position in the file is known.
    const prefetched_commit* wait_for_position(uint32_t position) const;
    // Whether the plan is made and the file has the commit `id` at `position`.
    bool holds(uint32_t position, const ostrel::object_id& id) const {
        return planned_.load(std::memory_order_acquire) && file_ && position < file_->count() &&
               file_->id_at(position) == id;
    }
    // Once wait_for has given a record.
    const ostrel::commit_graph_file& file() const { return *file_; }

private:
    struct worker {
        commit_prefetch* owner = nullptr;
        bool planner = false; // the one that opens the file and makes the plan
        memory_arena names{16 * 1024, 1024 * 1024};
        std::vector<uint8_t> scratch;
        thread_handle thread;
    };
    static uint32_t run_worker(void* parameter);
    void plan();
    void read_one(worker& w, uint32_t slot);

    SP<ostrel::object_store> store_;
    std::vector<ostrel::object_id> starts_;
    std::atomic<bool> planned_{false}; // the fields below are set before it (release)
    SP<const ostrel::commit_graph_file> file_;
    std::vector<uint32_t> order_;   // positions, newest commit time first
    std::vector<uint32_t> slot_of_; // by position: index into order_ and records_, or none
    std::unique_ptr<prefetched_commit[]> records_;
    // The next slot a worker takes; moved past the loader when the loader overtakes the workers.
    mutable std::atomic<uint64_t> next_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::unique_ptr<worker>> workers_;
};
