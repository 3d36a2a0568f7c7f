// Reading commit-graph files: the header, the chunk table, the id fanout and list, the commit data
// and the extra edges of merges with more than two parents, all checked before use.
#include "ostrel/objects/commit_graph_file.h"
#include "ostrel/objects/big_endian.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <tomcrypt.h>

namespace ostrel {

namespace {

// Loads commit-graph data as a stack of layers and answers lookups by commit id or by position.
// Each way in hands its bytes to add_layer, which checks the whole layer before appending it, so
// the lookup methods index the chunks without bounds checks. Positions run through the chain, base
// layer first: a layer's `first` is the number of commits below it, and layer_of turns a position
// back into its layer. Layers must therefore be added in chain order, and callers must pass
// positions below count().
constexpr uint32_t no_parent = 0x70000000;
// In a commit's second parent field this bit turns the other 31 bits into an index into the EDGE
// chunk; in an EDGE entry it marks the last parent of a list.
constexpr uint32_t edge_flag = 0x80000000;
constexpr uint64_t graph_header_size = 8;
// A 4-byte chunk id, then an 8-byte offset from the start of the file.
constexpr uint64_t chunk_entry_size = 12;
// The tree id, two 4-byte parent fields and two 4-byte words that hold the commit time.
constexpr uint64_t data_entry_size = object_id_size + 16;

// Packs the first four characters the way the chunk table stores them, so ids compare as integers:
// "OIDF" gives 0x4F494446.
uint32_t chunk_id(const char* name) {
    return read_be32(reinterpret_cast<const uint8_t*>(name));
}

::error damaged(const char* what) {
    return ::error(error_kind::malformed, std::string("Damaged commit-graph file: ") + what,
                   source_location::here());
}

// A test's bytes as a region.
class byte_vector_region final : public mem_region {
public:
    explicit byte_vector_region(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    const uint8_t* data() const override { return bytes_.data(); }
    uint64_t size() const override { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

// Mapped when large, as git replaces these files by rename and never rewrites one in place; a
// copy would touch as much fresh memory as the file is long.
result<mem_region_ptr> read_whole(file_system& fs, const std::string& path) {
    auto read = fs.read_file(path, true, read_mode::mappable, size_limit::none);
    if (!read.ok())
        return read.take_error();
    // A read can succeed without a buffer. Turning that into not_found lets open go on to the
    // chain.
    if (!read.value())
        return ::error(error_kind::not_found, "No commit-graph file", source_location::here());
    return read.release_value();
}

// Takes lowercase digits only and exactly one id's length, as the line becomes part of a layer's
// file name. A line ending in CR is one character too long and fails.
bool is_hex_line(substring line) {
    if (line.length() != 2 * object_id_size)
        return false;
    return std::all_of(line.begin, line.end,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

result<SP<commit_graph_file>> commit_graph_file::open(file_system& fs, const std::string& info_folder) {
    auto graph = make_sp<commit_graph_file>();
    auto single = read_whole(fs, info_folder + "/commit-graph");
    if (single.ok()) {
        // A single file that was read but fails its checks ends the open here; the chain is not
        // tried instead.
        TRY(graph->add_layer(single.release_value(), 0));
        return graph;
    }
    if (!single.error().is(error_kind::not_found) && !single.error().is(error_kind::io))
        return single.take_error();
    const std::string chain_folder = info_folder + "/commit-graphs";
    auto chain =
        fs.read_file(chain_folder + "/commit-graph-chain", true, read_mode::sequential, size_limit::none);
    if (!chain.ok() || !chain.value())
        return SP<commit_graph_file>();
    const substring text = chain.value()->bytes();
    uint32_t bases = 0;
    for (const char* at = text.begin; at < text.end;) {
        const char* end = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(text.end - at)));
        const substring line(at, end ? end : text.end);
        // The last line counts even without a line break after it.
        at = end ? end + 1 : text.end;
        if (line.empty())
            continue;
        if (!is_hex_line(line))
            return damaged("the chain names no layer");
        auto bytes = read_whole(fs, chain_folder + "/graph-" + line.to_string() + ".graph");
        // A layer that is named but absent fails the whole open, since the layers above it hold
        // positions that count its commits.
        if (!bytes.ok())
            return bytes.take_error();
        // The first layer expects 0 bases, the next 1, and so on; add_layer compares this with the
        // layer's own header, which catches a chain listed in the wrong order.
        TRY(graph->add_layer(bytes.release_value(), bases++));
    }
    if (bases == 0)
        return SP<commit_graph_file>();
    return graph;
}

result<SP<commit_graph_file>> commit_graph_file::from_bytes(std::vector<uint8_t> bytes) {
    auto graph = make_sp<commit_graph_file>();
    TRY(graph->add_layer(std::make_unique<byte_vector_region>(std::move(bytes)), 0));
    return graph;
}

// Works on a local layer and changes layers_ and total_ only after the last check, so a refused
// layer leaves the graph as it was.
result<void> commit_graph_file::add_layer(mem_region_ptr bytes, uint32_t expected_bases) {
    const uint64_t size = bytes->size();
    // Makes the header bytes readable and keeps the subtractions of the checksum size below from
    // wrapping.
    if (size < graph_header_size + chunk_entry_size + object_id_size)
        return damaged("too short");
    const uint8_t* start = bytes->data();
    if (std::memcmp(start, "CGPH", 4) != 0 || start[4] != 1)
        return damaged("not a version 1 commit-graph");
    if (start[5] != 1)
        return ::error(error_kind::unsupported, "The commit-graph file uses another hash",
                       source_location::here());
    if (start[7] != expected_bases)
        return damaged("its base count does not match the chain");
    // The checksum covers everything before it.
    hash_state state;
    sha1_init(&state);
    sha1_process(&state, start, static_cast<unsigned long>(size - object_id_size));
    uint8_t checksum[object_id_size];
    sha1_done(&state, checksum);
    if (std::memcmp(checksum, start + size - object_id_size, object_id_size) != 0)
        return damaged("checksum mismatch");

    const uint64_t chunk_count = start[6];
    // The table has one entry more than there are chunks; its offset ends the last chunk. Three
    // chunks give 8 + 4 * 12 = 56.
    const uint64_t table_end = graph_header_size + (chunk_count + 1) * chunk_entry_size;
    const uint64_t content_end = size - object_id_size;
    if (table_end > content_end)
        return damaged("chunk table cut");
    layer made;
    uint64_t fanout_size = 0, ids_size = 0, data_size = 0, edges_size = 0;
    for (uint64_t i = 0; i < chunk_count; ++i) {
        const uint8_t* entry = start + graph_header_size + i * chunk_entry_size;
        const uint64_t offset = read_be64(entry + 4);
        // A chunk has no stored size: it ends where the next entry's chunk starts. For the last
        // chunk this reads the closing entry.
        const uint64_t next = read_be64(entry + 4 + chunk_entry_size);
        // Past this test table_end <= offset <= next <= content_end holds, so the sizes below
        // cannot wrap and each chunk lies between the table and the checksum.
        if (offset < table_end || next < offset || next > content_end)
            return damaged("chunk out of place");
        const uint32_t id = read_be32(entry);
        const uint8_t* at = start + offset;
        // Chunks with other ids are skipped. If an id repeats, the later one replaces pointer and
        // size together.
        if (id == chunk_id("OIDF")) {
            made.fanout = at;
            fanout_size = next - offset;
        } else if (id == chunk_id("OIDL")) {
            made.ids = at;
            ids_size = next - offset;
        } else if (id == chunk_id("CDAT")) {
            made.data = at;
            data_size = next - offset;
        } else if (id == chunk_id("EDGE")) {
            made.edges = at;
            edges_size = next - offset;
        }
    }
    // EDGE is optional: without it edge_count stays 0, and a commit that refers to an edge list is
    // refused below.
    if (!made.fanout || !made.ids || !made.data || fanout_size != 256 * 4)
        return damaged("a required chunk is missing");
    // Rising counts keep every fanout value at or below the last one, which is the layer's commit
    // count, so the search ranges in find stay inside the id list.
    for (int i = 1; i < 256; ++i)
        if (read_be32(made.fanout + 4 * i) < read_be32(made.fanout + 4 * (i - 1)))
            return damaged("fanout out of order");
    made.count = read_be32(made.fanout + 4 * 255);
    if (ids_size != uint64_t(made.count) * object_id_size ||
        data_size != uint64_t(made.count) * data_entry_size || edges_size % 4 != 0)
        return damaged("chunk sizes disagree");
    // Keeps real positions below no_parent, so none can be mistaken for that marker or have
    // edge_flag set.
    if (uint64_t(total_) + made.count >= no_parent)
        return damaged("too many commits");
    made.edge_count = static_cast<uint32_t>(edges_size / 4);
    made.first = total_;
    // Includes this layer, so a parent may be in it or in a base, but not in a layer still to
    // come.
    const uint32_t total = total_ + made.count;
    // Every parent position and edge list must stay inside the chain, so reads need no checks.
    for (uint32_t i = 0; i < made.count; ++i) {
        const uint8_t* entry = made.data + uint64_t(i) * data_entry_size + object_id_size;
        const uint32_t first = read_be32(entry), second = read_be32(entry + 4);
        if (first != no_parent && first >= total)
            return damaged("parent out of range");
        if (second == no_parent)
            continue;
        if (!(second & edge_flag)) {
            if (second >= total)
                return damaged("parent out of range");
            continue;
        }
        // The index bound ends the walk even if no entry has the flag. A second field of
        // 0x80000005 starts at edge entry 5.
        for (uint32_t e = second & ~edge_flag;; ++e) {
            if (e >= made.edge_count)
                return damaged("edge list cut");
            const uint32_t value = read_be32(made.edges + 4ull * e);
            if ((value & ~edge_flag) >= total)
                return damaged("parent out of range");
            if (value & edge_flag)
                break;
        }
    }
    // find needs ascending ids for its binary search; the strict order also rules out duplicates
    // within a layer.
    for (uint32_t i = 1; i < made.count; ++i)
        if (std::memcmp(made.ids + uint64_t(i - 1) * object_id_size, made.ids + uint64_t(i) * object_id_size,
                        object_id_size) >= 0)
            return damaged("ids out of order");
    // Only the owning pointer moves. The region stays where it is, so the chunk pointers taken
    // above remain valid.
    made.bytes = std::move(bytes);
    total_ = total;
    layers_.push_back(std::move(made));
    return {};
}

// Goes from the top layer down to the first one that starts at or before the position. With starts
// 0, 100 and 150, position 120 passes over 150 and takes 100. The lowest layer is the fallback, so
// at least one layer must exist.
const commit_graph_file::layer& commit_graph_file::layer_of(uint32_t position) const {
    for (size_t i = layers_.size(); i-- > 1;)
        if (position >= layers_[i].first)
            return layers_[i];
    return layers_.front();
}

bool commit_graph_file::find(const object_id& id, uint32_t& position) const {
    const uint8_t first_byte = id.bytes[0];
    for (const layer& l : layers_) {
        // A fanout entry counts the ids whose first byte is at most its index, so two neighbours
        // bound the search. For first byte 3, with entry 2 at 7 and entry 3 at 9, only ids 7 and 8
        // are searched.
        uint32_t low = first_byte ? read_be32(l.fanout + 4 * (first_byte - 1)) : 0;
        uint32_t high = read_be32(l.fanout + 4 * first_byte);
        while (low < high) {
            const uint32_t middle = low + (high - low) / 2;
            const int order =
                std::memcmp(l.ids + uint64_t(middle) * object_id_size, id.bytes.data(), object_id_size);
            if (order == 0) {
                // The index within the layer becomes a chain position; `position` is left
                // untouched when nothing matches.
                position = l.first + middle;
                return true;
            }
            if (order < 0)
                low = middle + 1;
            else
                high = middle;
        }
    }
    return false;
}

object_id commit_graph_file::id_at(uint32_t position) const {
    const layer& l = layer_of(position);
    object_id id;
    std::memcpy(id.bytes.data(), l.ids + uint64_t(position - l.first) * object_id_size, object_id_size);
    return id;
}

commit_graph_entry commit_graph_file::entry_at(uint32_t position) const {
    const layer& l = layer_of(position);
    const uint8_t* at = l.data + uint64_t(position - l.first) * data_entry_size;
    commit_graph_entry entry;
    std::memcpy(entry.tree.bytes.data(), at, object_id_size);
    const uint32_t first = read_be32(at + object_id_size), second = read_be32(at + object_id_size + 4);
    const uint32_t high = read_be32(at + object_id_size + 8), low = read_be32(at + object_id_size + 12);
    // The time has 34 bits: the low two bits of the first word sit above the second word. Words 5
    // and 10 give (1 << 32) + 10 = 4294967306. The first word's other 30 bits are not part of the
    // time and are masked off.
    entry.commit_time = static_cast<int64_t>((uint64_t(high & 3) << 32) | low);
    if (first == no_parent)
        return entry;
    entry.parents[0] = first;
    entry.parent_count = 1;
    if (second == no_parent)
        return entry;
    if (!(second & edge_flag)) {
        entry.parents[1] = second;
        entry.parent_count = 2;
        return entry;
    }
    // The edge list holds the second and further parents; the last has the flag set.
    const uint8_t* edges = l.edges + 4ull * (second & ~edge_flag);
    entry.parents[1] = read_be32(edges) & ~edge_flag;
    entry.parent_count = 2;
    // Adds one for each entry before the flagged one. A list of three starts at 2 and ends at 4:
    // the first parent plus three. Only two parents fit in the entry, so parents_at is needed for
    // the others.
    for (; !(read_be32(edges) & edge_flag); edges += 4)
        ++entry.parent_count;
    return entry;
}

void commit_graph_file::drop_resident_pages() const {
    for (const layer& l : layers_)
        l.bytes->drop_resident_pages();
}

// Replaces what `out` held, so one vector can serve many calls.
void commit_graph_file::parents_at(uint32_t position, std::vector<uint32_t>& out) const {
    out.clear();
    const layer& l = layer_of(position);
    const uint8_t* at = l.data + uint64_t(position - l.first) * data_entry_size + object_id_size;
    const uint32_t first = read_be32(at), second = read_be32(at + 4);
    if (first == no_parent)
        return;
    out.push_back(first);
    if (second == no_parent)
        return;
    if (!(second & edge_flag)) {
        out.push_back(second);
        return;
    }
    // Stops only at the flag; add_layer has made sure that a flagged entry comes before the chunk
    // ends.
    for (const uint8_t* edge = l.edges + 4ull * (second & ~edge_flag);; edge += 4) {
        const uint32_t value = read_be32(edge);
        out.push_back(value & ~edge_flag);
        if (value & edge_flag)
            return;
    }
}

} // namespace ostrel
