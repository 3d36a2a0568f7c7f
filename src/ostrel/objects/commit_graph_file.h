// git's commit-graph files, read only: each commit's tree, parents and commit time by position,
// from objects/info/commit-graph or the layers a commit-graph chain names.
#pragma once

#include "core/base/result.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "ostrel/io/file_system.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

// One commit as the file records it. Parents are positions in the whole chain.
struct commit_graph_entry {
    object_id tree;
    int64_t commit_time = 0; // seconds, without the time zone
    uint32_t parent_count = 0;
    uint32_t parents[2] = {}; // the first two parents
};

// The layers of one chain, base first, read into memory and checked once: every position the
// file hands out is inside it, so a damaged file cannot make a read go astray. Immutable once
// opened; any thread may read it.
class commit_graph_file final : public ref_counted {
public:
    // The file "commit-graph" of `info_folder` (an objects/info folder), or else the chain in its
    // "commit-graphs" folder. Null when there is none; an error when one is there but cannot be
    // used (damaged, cut, another hash, a layer missing): callers then parse commit objects.
    static result<SP<commit_graph_file>> open(file_system& fs, const std::string& info_folder);
    // One file's bytes as a single layer (tests).
    static result<SP<commit_graph_file>> from_bytes(std::vector<uint8_t> bytes);

    uint32_t count() const { return total_; }
    // The commit's position, or false when the file does not hold it.
    bool find(const object_id& id, uint32_t& position) const;
    object_id id_at(uint32_t position) const;
    commit_graph_entry entry_at(uint32_t position) const;
    // Every parent of the commit at `position`, in order.
    void parents_at(uint32_t position, std::vector<uint32_t>& out) const;
    // Mapped layers give their pages back to their files (see mem_region); reads go on as before.
    void drop_resident_pages() const;

private:
    struct layer {
        mem_region_ptr bytes;
        const uint8_t* fanout = nullptr; // 256 big-endian counts
        const uint8_t* ids = nullptr;
        const uint8_t* data = nullptr;
        const uint8_t* edges = nullptr;
        uint32_t edge_count = 0;
        uint32_t count = 0;
        uint32_t first = 0; // positions before this layer (in its bases)
    };

    result<void> add_layer(mem_region_ptr bytes, uint32_t expected_bases);
    const layer& layer_of(uint32_t position) const;

    std::vector<layer> layers_;
    uint32_t total_ = 0;
};

} // namespace ostrel
