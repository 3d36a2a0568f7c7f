// One commit of a tab's history graph, and the time order every history walk uses.
#pragma once

#include "ostrel/objects/object_id.h"
#include "ostrel/objects/packed_time.h"

#include <atomic>
#include <cstdint>
#include <cstring>

enum class commit_load_state : uint8_t {
    unloaded = 0,
    loaded = 1,
    failed = 2, // the object is missing or is not a commit
};

// The author, author time and committer zone come apart from the structure: a commit-graph file
// gives parents and commit times without them, and they are read later by other threads.
enum class commit_details_state : uint8_t {
    missing = 0,
    claimed = 1, // one thread is writing them
    ready = 2,
    failed = 3, // the object cannot be read as a commit
};

// Allocated zeroed from the graph's arena and never moved or freed before the graph.
// Two states publish two groups of fields, each stored last with release semantics and read with
// an acquire load before the fields:
// - `load_state` non-zero: the structure (commit_time, parents, parent_count) no longer changes;
// - `details_state` ready: author, author_time and committer_zone no longer change. Exactly one
//   thread writes them: whoever wins the claim (claim_details) from missing.
// The two come in either order: a node may have its details before its structure is known.
struct commit_summary {
    ostrel::object_id id;
    uint32_t author = 0; // index into the graph's authors
    // The committer's moment alone (zone bits zero): orderings compare it, committer_time() shows it.
    ostrel::packed_time commit_time = 0;
    ostrel::packed_time author_time = 0;
    uint32_t parent_count = 0; // as written: a parent named twice counts twice
    // Changed files against the first parent, stored by the page model; -1 until it knows.
    int32_t file_count = -1;
    uint8_t is_stash = 0;
    std::atomic<commit_load_state> load_state{commit_load_state::unloaded};
    uint8_t filter_mark = 0; // owned by the history search
    std::atomic<commit_details_state> details_state{commit_details_state::missing};
    int16_t committer_zone = 0; // minutes east of UTC; a detail
    // Owned by the loading thread: 1 + the commit's position in git's commit-graph file, noted
    // when a child read from that file named it, so that loading it needs no search of the
    // file; 0 when not known. Fills padding: the node is no larger for it.
    uint32_t graph_position = 0;
    // The history orderings' marks and counts for the walk under way, zero between walks: a
    // table beside the nodes cost 16 bytes a commit more. Written by one ordering at a time
    // (the loading thread's); fills padding as graph_position does.
    uint32_t order_scratch = 0;
    commit_summary* first_child = nullptr;
    // Below two parents the pointers sit inline; from two on they point at one arena array of
    // parent_count parents followed by parent_count sibling links.
    union {
        commit_summary* one;
        commit_summary** many;
    } parents{nullptr};
    union {
        commit_summary* one;
        commit_summary** many;
    } next_siblings{nullptr};
    const char* subject = nullptr; // first message line, at most 256 bytes; null when not stored

    commit_load_state state() const { return load_state.load(std::memory_order_acquire); }
    bool is_loaded() const { return state() == commit_load_state::loaded; }
    bool is_unloaded() const { return state() == commit_load_state::unloaded; }

    commit_details_state details() const { return details_state.load(std::memory_order_acquire); }
    bool has_details() const { return details() == commit_details_state::ready; }
    // True for exactly one caller while the details are missing: that caller writes them and
    // then publishes them with publish_details or fail_details.
    bool claim_details() {
        commit_details_state expected = commit_details_state::missing;
        return details_state.compare_exchange_strong(expected, commit_details_state::claimed,
                                                     std::memory_order_acq_rel);
    }
    void publish_details() { details_state.store(commit_details_state::ready, std::memory_order_release); }
    void fail_details() { details_state.store(commit_details_state::failed, std::memory_order_release); }
    // The commit time with the committer's zone, as dates show it; once has_details().
    ostrel::packed_time committer_time() const {
        return ostrel::packed_time_with_offset(commit_time, committer_zone);
    }

    commit_summary* parent(uint32_t i) const { return parent_count < 2 ? parents.one : parents.many[i]; }
    // The next child in the child list of parent i.
    commit_summary*& next_sibling(uint32_t i) {
        return parent_count < 2 ? next_siblings.one : next_siblings.many[i];
    }
};

static_assert(sizeof(void*) != 8 || sizeof(commit_summary) == 96, "a node grew: every commit pays for it");

// The first four bytes of an id, little-endian: ids are uniformly distributed already.
inline uint32_t object_id_hash(const ostrel::object_id& id) {
    uint32_t h;
    std::memcpy(&h, id.bytes.data(), sizeof h);
    return h;
}

// The same hash for the standard library's unordered containers keyed by id.
struct object_id_hasher {
    size_t operator()(const ostrel::object_id& id) const { return object_id_hash(id); }
};

using ostrel::same_object_id;

// The time key of every ordering: the microseconds of commit_time, the zone bits left out.
inline int64_t commit_time_key(const commit_summary* node) {
    return static_cast<int64_t>(static_cast<uint64_t>(node->commit_time) << 12);
}

// For the standard heap algorithms: a before b when a is older, so the newest is on top.
struct older_commit {
    bool operator()(const commit_summary* a, const commit_summary* b) const {
        return commit_time_key(a) < commit_time_key(b);
    }
};
