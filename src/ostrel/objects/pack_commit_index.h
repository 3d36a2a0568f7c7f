// The commits that packs store, whole or as deltas, read on several threads at once: each one's
// parents and commit time by position, as a commit-graph file gives them, for history walks in a
// repository that has no such file.
#pragma once

#include "core/memory/ref_counted.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/pack.h"
#include "ostrel/objects/shallow_commits.h"

#include <cstdint>
#include <vector>

namespace ostrel {

// One pack as the index reads it: both mappings, valid while the caller keeps the pack open.
struct pack_views {
    const pack_index* index = nullptr;
    const pack_file* file = nullptr;
};

// Positions follow each pack's own order of entries (git writes newer commits first, a child
// before its parents), so a walk through the history reads the index mostly in sequence. Only
// the commit headers are inflated, never the messages, except where other commits are stored as
// deltas of a commit: it is inflated whole and they are rebuilt from it. A commit the index
// cannot describe (a header that does not parse, a parent in no pack, a delta whose base is in
// another pack) is not held: find() does not return it and callers read its object as before.
// The entries are read up to where a pack's commits end (git writes them before its trees and
// blobs): a few commits stored past a long run without any, which a sample of the rest does not
// show, are left out the same way.
// Immutable once built; any thread may read it.
class pack_commit_index final : public ref_counted {
public:
    // Reads the packs on `threads` threads (the caller's among them). A pack with entries past
    // 2 GiB is left out. The commits of `boundary` (may be null) are held without parents.
    static SP<pack_commit_index> build(const std::vector<pack_views>& packs, uint32_t threads,
                                       const shallow_commits* boundary = nullptr);

    uint32_t count() const { return static_cast<uint32_t>(ids_.size()); }
    // The position of a commit the index holds; false when it holds none with this id.
    bool find(const object_id& id, uint32_t& position) const;
    // Whether the commit at `position` is described (a parent that parents_at names may not be).
    bool holds(uint32_t position) const { return counts_[position] != not_held; }
    const object_id& id_at(uint32_t position) const { return ids_[position]; }
    // Seconds of the committer line (the author's without one), without the zone.
    int64_t commit_time_at(uint32_t position) const { return times_[position]; }
    // Every parent of a held commit, in order, as positions.
    void parents_at(uint32_t position, std::vector<uint32_t>& out) const;

private:
    static constexpr uint8_t not_held = 0xFF;
    static constexpr uint8_t listed_apart = 3; // parents_[2p] starts them in extra_, [2p+1] counts

    struct pack_range {
        uint32_t first = 0; // positions of this pack
        uint32_t end = 0;
    };
    struct builder;

    bool find_in(const pack_range& range, const object_id& id, uint32_t& position) const;
    // A parent among the positions right after its child's, held or not (while the index is built).
    bool find_near(uint32_t child, const object_id& id, uint32_t& position) const;
    // find() among every commit listed, held or not (while the index is built).
    bool find_listed(const object_id& id, uint32_t& position) const;

    std::vector<object_id> ids_;
    std::vector<int64_t> times_;
    std::vector<uint32_t> parents_; // two a commit
    std::vector<uint8_t> counts_;
    std::vector<uint32_t> extra_; // the parents of merges of more than two
    std::vector<uint32_t> by_id_; // each pack's positions in id order
    std::vector<pack_range> packs_;
};

} // namespace ostrel
