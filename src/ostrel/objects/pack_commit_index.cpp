// Building the pack commit index: every entry of a pack ordered by offset, the commits among
// them found by their headers, up to where the pack's commits end (a delta is a commit when the
// base its chain ends at is one), then the commits parsed in chunks on several threads: a commit
// that no delta is made from has only its header inflated; one that is the base of deltas is
// inflated whole and every delta made from it, and from those, applied in turn, each once. Each
// parent id is turned into a position through the index's own id order.
#include "ostrel/objects/pack_commit_index.h"

#include "core/concurrency/thread.h"
#include "ostrel/io/pack_read_guard.h"
#include "ostrel/objects/big_endian.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/delta.h"
#include "ostrel/objects/signature.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <zlib.h>

namespace ostrel {

namespace {

constexpr int commit_entry_type = 1;
constexpr int offset_delta_type = 6;
constexpr int reference_delta_type = 7;
// Commits a worker claims at once: large enough that claiming costs nothing, small enough that
// the threads finish together.
constexpr uint32_t parse_chunk = 2048;
// Entries a worker classifies at once. Each chunk's pages are let go once it is classified: the
// classification touches the whole pack, trees and blobs too, and with large chunks on many
// threads most of a large pack was resident at once.
constexpr uint64_t classify_chunk = 8192;
// The bytes of pack a classified chunk may span. Each header read maps the pages around it
// too: a chunk of 8192 large blobs kept a hundred MiB resident until it was let go, on each thread.
constexpr uint64_t classify_span = 4 << 20;
// Entries past the first run of commits whose headers are read to find commits among the rest.
constexpr uint64_t tail_samples = 256;
// Deltas followed from a sampled entry to the whole object its chain ends at (git writes chains
// of at most 4095).
constexpr uint32_t sampled_chain_limit = 4096;
// A header longer than this (a huge signature) is left to the object reader.
constexpr uint64_t header_limit = 1 << 20;
// A commit this large (whole, or made from a delta) is not rebuilt here, nor the deltas made
// from it: the object reader takes them.
constexpr uint64_t whole_commit_limit = 16 << 20;
constexpr uint32_t no_position = UINT32_MAX;
// Positions after a commit where its parents are looked for before any search.
constexpr uint32_t near_window = 16;

// Runs work(thread) on `threads` threads, the calling one among them, and returns when all have
// returned. Work is claimed in chunks, so a thread that cannot be started only costs time.
template <class Work>
void run_on_threads(uint32_t threads, Work& work) {
    struct start {
        Work* work;
        uint32_t thread;
    };
    std::vector<start> starts(threads);
    std::vector<thread_handle> handles;
    handles.reserve(threads);
    for (uint32_t i = 1; i < threads; ++i) {
        starts[i] = {&work, i};
        auto created = create_thread(
            [](void* parameter) -> uint32_t {
                auto* s = static_cast<start*>(parameter);
                set_thread_name("pack_commits");
                (*s->work)(s->thread);
                return 0;
            },
            &starts[i]);
        if (created.ok())
            handles.push_back(created.release_value());
    }
    work(0);
    for (thread_handle& handle : handles)
        join_thread(handle);
}

// Sorts keys by their upper 32 bits (the entry offsets), two 16-bit digits at a time.
void sort_by_offset(std::vector<uint64_t>& keys) {
    std::vector<uint64_t> other(keys.size());
    for (int shift = 32; shift < 64; shift += 16) {
        std::vector<uint32_t> counts(65537, 0);
        for (uint64_t key : keys)
            ++counts[((key >> shift) & 0xFFFF) + 1];
        for (size_t i = 1; i < counts.size(); ++i)
            counts[i] += counts[i - 1];
        for (uint64_t key : keys)
            other[counts[(key >> shift) & 0xFFFF]++] = key;
        keys.swap(other);
    }
}

// Guarded steps: each touches mapped bytes only, its state in the context.
struct offsets_step {
    const pack_index* index;
    uint64_t begin, end;
    uint64_t* keys;
    bool wide = false; // an offset past 2 GiB: the pack is left out
};

void read_offsets(void* context) {
    auto& step = *static_cast<offsets_step*>(context);
    for (uint64_t i = step.begin; i < step.end; ++i) {
        const uint32_t offset = read_be32(step.index->offsets32 + 4 * i);
        if (offset & 0x80000000u) {
            step.wide = true;
            return;
        }
        step.keys[i] = (static_cast<uint64_t>(offset) << 32) | i;
    }
}

// What the classification finds of an entry, by its place in offset order.
enum : uint8_t {
    kind_other,           // a tree, blob or tag, or damaged
    kind_commit,          // a commit stored whole
    kind_offset_delta,    // a delta; its base's place in `bases`
    kind_reference_delta, // a delta whose base is named by id, found after the classification
};

struct classify_step {
    const pack_file* file;
    const uint64_t* keys; // sorted by offset
    uint64_t count;
    uint64_t begin, end;
    uint8_t* kinds;  // by sorted place
    uint32_t* bases; // by sorted place: an offset delta's base, no_position when it is no entry
};

// The place of the entry at `offset` among the sorted keys, or no_position.
uint32_t place_of_offset(const uint64_t* keys, uint64_t count, uint64_t offset) {
    uint64_t low = 0, high = count;
    while (low < high) {
        const uint64_t middle = low + (high - low) / 2;
        if ((keys[middle] >> 32) < offset)
            low = middle + 1;
        else
            high = middle;
    }
    return low < count && (keys[low] >> 32) == offset ? static_cast<uint32_t>(low) : no_position;
}

void classify_entries(void* context) {
    auto& step = *static_cast<classify_step*>(context);
    for (uint64_t i = step.begin; i < step.end; ++i) {
        pack_entry_header header;
        step.kinds[i] = kind_other;
        if (!read_pack_entry_header(*step.file, step.keys[i] >> 32, header))
            continue;
        if (header.type == commit_entry_type) {
            step.kinds[i] = kind_commit;
        } else if (header.type == offset_delta_type) {
            step.kinds[i] = kind_offset_delta;
            step.bases[i] = place_of_offset(step.keys, step.count, header.base_offset);
        } else if (header.type == reference_delta_type) {
            step.kinds[i] = kind_reference_delta;
        }
    }
}

// An entry's header, read under the guard (apart from the classification, for a reference
// delta's base id, which the classification has no room for).
struct entry_header_step {
    const pack_file* file;
    uint64_t offset;
    pack_entry_header header;
    bool valid = false;
};

void read_header(void* context) {
    auto& step = *static_cast<entry_header_step*>(context);
    step.valid = read_pack_entry_header(*step.file, step.offset, step.header);
}

struct ids_step {
    const pack_index* index;
    const uint32_t* position_of; // by index place; no_position for anything else
    uint64_t count;
    object_id* ids;
    uint32_t* by_id;
    uint32_t listed = 0;
};

void copy_ids(void* context) {
    auto& step = *static_cast<ids_step*>(context);
    for (uint64_t i = 0; i < step.count; ++i) {
        const uint32_t position = step.position_of[i];
        if (position == no_position)
            continue;
        std::memcpy(step.ids[position].bytes.data(), step.index->ids + object_id_size * i, object_id_size);
        step.by_id[step.listed++] = position;
    }
}

// Inflates an entry's stream into `output` until the room is full or the stream ends. Called
// again with more room, it goes on where it stopped.
struct commit_header_inflation {
    z_stream* stream;
    const pack_file* file;
    uint64_t offset;    // of the entry
    uint64_t input_end; // where the next entry starts
    uint8_t* output = nullptr;
    uint64_t room = 0;
    uint64_t produced = 0;
    uint64_t declared = 0; // the entry's size
    bool started = false;
    bool ended = false;
    bool failed = false;
};

void inflate_commit_header(void* context) {
    auto& step = *static_cast<commit_header_inflation*>(context);
    if (!step.started) {
        pack_entry_header header;
        if (!read_pack_entry_header(*step.file, step.offset, header) || header.type != commit_entry_type ||
            header.data_offset >= step.input_end) {
            step.failed = true;
            return;
        }
        step.started = true;
        step.declared = header.size;
        step.stream->next_in = const_cast<Bytef*>(step.file->data + header.data_offset);
        step.stream->avail_in =
            static_cast<uInt>(std::min<uint64_t>(step.input_end - header.data_offset, 1u << 30));
    }
    step.stream->next_out = step.output + step.produced;
    step.stream->avail_out = static_cast<uInt>(step.room - step.produced);
    const int code = ::inflate(step.stream, Z_NO_FLUSH);
    step.produced = step.room - step.stream->avail_out;
    if (code == Z_STREAM_END)
        step.ended = true;
    // An error, or no way on with room to spare (the input ran out).
    else if ((code != Z_OK && code != Z_BUF_ERROR) || step.produced < step.room)
        step.failed = true;
}

// Where the header ends (after its empty line) in bytes [0, size), or 0.
uint64_t header_end(const uint8_t* bytes, uint64_t from, uint64_t size) {
    for (uint64_t i = from; i + 1 < size; ++i)
        if (bytes[i] == '\n' && bytes[i + 1] == '\n')
            return i + 2;
    return 0;
}

// Inflates a whole entry's stream, which must give exactly `size` bytes before it ends.
struct whole_inflation {
    z_stream* stream;
    const uint8_t* input;
    uint64_t input_length; // up to the next entry
    uint8_t* output;
    uint64_t size;
    bool ok = false;
};

void inflate_whole(void* context) {
    auto& step = *static_cast<whole_inflation*>(context);
    step.stream->next_in = const_cast<Bytef*>(step.input);
    step.stream->avail_in = static_cast<uInt>(std::min<uint64_t>(step.input_length, 1u << 30));
    // One spare byte of room shows a stream that holds more than it declared.
    uint8_t spare = 0;
    step.stream->next_out = step.size ? step.output : &spare;
    step.stream->avail_out = static_cast<uInt>(step.size ? step.size : 1);
    const int code = ::inflate(step.stream, Z_FINISH);
    step.ok = code == Z_STREAM_END && step.stream->total_out == step.size;
}

// The places of reference deltas' bases: their ids looked up in the pack's own index. A base
// in another pack is not looked for (the object reader takes such a delta).
void find_reference_bases(const pack_index& index, const pack_file& file, const std::vector<uint64_t>& keys,
                          const std::vector<uint8_t>& kinds, std::vector<uint32_t>& bases) {
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] != kind_reference_delta)
            continue;
        entry_header_step step{&file, keys[i] >> 32, {}};
        if (!run_mapped_read(file.data, file.data + file.size, read_header, &step) || !step.valid)
            continue;
        const uint64_t offset = find_pack_offset(step.header.base_id, index);
        if (offset != 0)
            bases[i] = place_of_offset(keys.data(), keys.size(), offset);
    }
}

// Per sorted place, whether the entry is a commit: stored whole, or a delta whose chain of bases
// ends at one. A chain that goes round a loop or leaves the pack is no commit.
std::vector<uint8_t> commit_entries(const std::vector<uint8_t>& kinds, const std::vector<uint32_t>& bases) {
    enum : uint8_t { unknown, commit, other, visiting };
    std::vector<uint8_t> state(kinds.size(), unknown);
    std::vector<uint32_t> chain;
    for (size_t i = 0; i < kinds.size(); ++i) {
        chain.clear();
        auto place = static_cast<uint32_t>(i);
        uint8_t found = other;
        for (;;) {
            if (state[place] == commit || state[place] == other) {
                found = state[place];
                break;
            }
            if (state[place] == visiting)
                break; // a loop
            const uint8_t kind = kinds[place];
            if (kind == kind_commit) {
                found = commit;
                break;
            }
            if (kind == kind_other || bases[place] == no_position)
                break;
            state[place] = visiting;
            chain.push_back(place);
            place = bases[place];
        }
        if (state[place] == unknown)
            state[place] = found;
        for (uint32_t member : chain)
            state[member] = found;
    }
    for (uint8_t& value : state)
        value = value == commit;
    return state;
}

// Whether the commits of a pack classified in offset order may go on past `end`: false once a
// whole chunk after the first commits holds none, whole or as a delta. An offset delta's base
// lies before it, so each entry is settled from those before; a reference delta might be a
// commit and counts as one.
bool commits_continue(const std::vector<uint8_t>& kinds, const std::vector<uint32_t>& bases,
                      const std::vector<uint64_t>& bounds, size_t first_chunk, size_t end_chunk,
                      std::vector<uint8_t>& is_commit, bool& seen_commit) {
    // Every chunk is settled, even past one without commits: the next round may need them.
    bool go_on = true;
    for (size_t chunk = first_chunk; chunk < end_chunk; ++chunk) {
        bool any = false;
        for (uint64_t i = bounds[chunk]; i < bounds[chunk + 1]; ++i) {
            const uint8_t kind = kinds[i];
            const uint32_t base = bases[i];
            is_commit[i] = kind == kind_commit || kind == kind_reference_delta ||
                           (kind == kind_offset_delta && base < i && is_commit[base]);
            any = any || is_commit[i];
        }
        // The pack's last chunk ends it anyway.
        if (!any && seen_commit && chunk + 2 < bounds.size())
            go_on = false;
        seen_commit = seen_commit || any;
    }
    return go_on;
}

// The places where classified chunks start, and the end: a chunk ends after `classify_chunk`
// entries or where it would span more than `classify_span` bytes.
std::vector<uint64_t> chunk_bounds(const std::vector<uint64_t>& keys) {
    std::vector<uint64_t> bounds{0};
    for (uint64_t i = 1; i < keys.size(); ++i) {
        const uint64_t first = bounds.back();
        if (i - first >= classify_chunk || (keys[i] >> 32) - (keys[first] >> 32) > classify_span)
            bounds.push_back(i);
    }
    bounds.push_back(keys.size());
    return bounds;
}

// Whether the entry at `offset` is a commit: stored whole, or a delta whose chain of bases ends at
// one. A pack written for a fetch stores the commits it could not write with the first ones as
// deltas of them: those are commits too. A base among the entries already classified (before
// `classified_end`) is settled by `is_commit` without reading it again.
bool entry_is_commit(const pack_index& index, const pack_file& file, const std::vector<uint64_t>& keys,
                     uint64_t classified_end, const std::vector<uint8_t>& is_commit, uint64_t offset) {
    for (uint32_t depth = 0; depth < sampled_chain_limit; ++depth) {
        if (classified_end < keys.size() && offset < (keys[classified_end] >> 32)) {
            const uint32_t place = place_of_offset(keys.data(), keys.size(), offset);
            return place != no_position && is_commit[place];
        }
        entry_header_step header{&file, offset, {}};
        if (!run_mapped_read(file.data, file.data + file.size, read_header, &header) || !header.valid)
            return false;
        switch (header.header.type) {
        case commit_entry_type:
            return true;
        case offset_delta_type:
            offset = header.header.base_offset;
            break;
        case reference_delta_type:
            offset = find_pack_offset(header.header.base_id, index);
            if (offset == 0)
                return false;
            break;
        default:
            return false;
        }
    }
    return false;
}

// Whether any of a few entries spread over the places from `from` on (the first not classified)
// is a commit: commits among the rest of the pack, which is then classified too. The more commits
// there are past the end of the first run, the surer a sample finds one; the few it may miss cost
// a few object reads.
bool commits_sampled(const pack_index& index, const pack_file& file, const std::vector<uint64_t>& keys,
                     uint64_t from, const std::vector<uint8_t>& is_commit) {
    const uint64_t count = keys.size();
    if (from >= count)
        return false;
    const uint64_t step = std::max<uint64_t>(1, (count - from) / tail_samples);
    bool found = false;
    uint64_t read = 0;
    for (uint64_t i = from + step / 2; i < count && !found; i += step) {
        found = entry_is_commit(index, file, keys, from, is_commit, keys[i] >> 32);
        // Each read maps the pages around it too: let go every few reads.
        if (++read % 16 == 0 || found || i + step >= count)
            file.region->drop_resident_pages(keys[from] >> 32, (keys[i] >> 32) + 1);
    }
    return found;
}

} // namespace

struct pack_commit_index::builder {
    pack_commit_index& index;
    const std::vector<pack_views>& packs;
    uint32_t threads;
    const shallow_commits* boundary; // may be null

    // Per position, until the parse is done.
    std::vector<uint32_t> entry_offsets;
    std::vector<uint32_t> entry_ends;
    std::vector<uint32_t> pack_of;
    std::vector<uint32_t> delta_bases; // the position of a delta's base; no_position for a whole one

    // Entries of one pack in offset order, its commits (whole or deltas) given the next positions.
    void list_pack(uint32_t pack) {
        const pack_index& idx = *packs[pack].index;
        const pack_file& file = *packs[pack].file;
        const uint64_t count = idx.count;
        pack_range range;
        range.first = range.end = static_cast<uint32_t>(index.ids_.size());
        std::vector<uint64_t> keys(count);
        std::atomic<uint64_t> next{0};
        std::atomic<bool> unusable{false};
        auto read_keys = [&](uint32_t) {
            for (;;) {
                const uint64_t begin = next.fetch_add(classify_chunk);
                if (begin >= count || unusable.load(std::memory_order_relaxed))
                    return;
                offsets_step step{&idx, begin, std::min(count, begin + classify_chunk), keys.data()};
                if (!run_mapped_read(idx.start, idx.end + object_id_size, read_offsets, &step) || step.wide)
                    unusable = true;
            }
        };
        run_on_threads(threads, read_keys);
        if (unusable || count >= no_position) {
            index.packs_.push_back(range);
            return;
        }
        sort_by_offset(keys);

        std::vector<uint8_t> kinds(count, kind_other);
        std::vector<uint32_t> bases(count, no_position);
        // Classified a round at a time, one chunk a thread, until a chunk past the first commits
        // holds none: git writes every commit of a pack before its trees and blobs, which are most
        // of its entries and bytes, and reading their headers cost a third of the whole load and
        // touched the whole pack. A pack that mixes them (as fast-import writes) has commits in
        // every chunk, or in the entries sampled past the end of the run, and is read to its end;
        // so is a fetch's pack up to its second run of commits, deltas of the first, past trees.
        // Commits left out are read from their objects, as loose ones are.
        std::vector<uint8_t> is_commit(count, 0);
        const std::vector<uint64_t> bounds = chunk_bounds(keys);
        const size_t chunks = bounds.size() - 1;
        bool seen_commit = false;
        size_t classified = 0; // chunks
        std::atomic<size_t> next_chunk{0};
        while (classified < chunks) {
            const size_t round_end = std::min(chunks, classified + threads);
            next_chunk = classified;
            auto classify = [&](uint32_t) {
                for (;;) {
                    const size_t chunk = next_chunk.fetch_add(1);
                    if (chunk >= round_end)
                        return;
                    const uint64_t begin = bounds[chunk], end = bounds[chunk + 1];
                    classify_step step{&file, keys.data(), count, begin, end, kinds.data(), bases.data()};
                    // A pack cut short leaves the rest of the chunk unclassified: read as before.
                    run_mapped_read(file.data, file.data + file.size, classify_entries, &step);
                    if (end < count)
                        file.region->drop_resident_pages(keys[begin] >> 32, keys[end] >> 32);
                }
            };
            run_on_threads(threads, classify);
            const size_t first = classified;
            classified = round_end;
            if (!commits_continue(kinds, bases, bounds, first, round_end, is_commit, seen_commit) &&
                !commits_sampled(idx, file, keys, bounds[round_end], is_commit))
                break;
        }
        is_commit = std::vector<uint8_t>();
        find_reference_bases(idx, file, keys, kinds, bases);
        const std::vector<uint8_t> commits = commit_entries(kinds, bases);
        kinds = std::vector<uint8_t>();

        std::vector<uint32_t> position_of(count, no_position);
        const uint64_t entries_end = static_cast<uint64_t>(file.entries_end - file.data);
        // Sorted places are reused for positions once the bases are read.
        std::vector<uint32_t>& position_at = bases;
        for (uint64_t i = 0; i < count; ++i) {
            const uint32_t base = bases[i];
            if (!commits[i]) {
                position_at[i] = no_position;
                continue;
            }
            const auto position = static_cast<uint32_t>(entry_offsets.size());
            position_of[keys[i] & 0xFFFFFFFFu] = position;
            position_at[i] = position;
            entry_offsets.push_back(static_cast<uint32_t>(keys[i] >> 32));
            entry_ends.push_back(static_cast<uint32_t>(i + 1 < count ? keys[i + 1] >> 32 : entries_end));
            pack_of.push_back(pack);
            delta_bases.push_back(base); // a place until every position is given
        }
        // The base of a commit's delta is a commit: it has a position.
        for (uint32_t position = range.first; position < entry_offsets.size(); ++position)
            if (delta_bases[position] != no_position)
                delta_bases[position] = position_at[delta_bases[position]];
        keys = std::vector<uint64_t>();
        bases = std::vector<uint32_t>();
        range.end = static_cast<uint32_t>(entry_offsets.size());
        index.ids_.resize(range.end);
        index.by_id_.resize(range.end);
        ids_step step{&idx, position_of.data(), count, index.ids_.data(), index.by_id_.data() + range.first};
        if (!run_mapped_read(idx.start, idx.end + object_id_size, copy_ids, &step) ||
            step.listed != range.end - range.first) {
            // The index went away under the copy: nothing of this pack is used.
            entry_offsets.resize(range.first);
            entry_ends.resize(range.first);
            pack_of.resize(range.first);
            delta_bases.resize(range.first);
            index.ids_.resize(range.first);
            index.by_id_.resize(range.first);
            range.end = range.first;
        }
        index.packs_.push_back(range);
        idx.region->drop_resident_pages();
    }

    struct octopus {
        uint32_t position;
        uint32_t first; // in the worker's list
        uint32_t count;
    };
    struct worker_state {
        std::vector<uint8_t> buffer;
        std::vector<uint32_t> extra;
        std::vector<octopus> merges;
        // Rebuilding a family of deltas: one whole object per level of the chain being walked,
        // and the delta's instructions.
        std::vector<std::vector<uint8_t>> levels;
        std::vector<uint8_t> instructions;
        struct visit {
            uint32_t position;
            uint32_t next_child;
        };
        std::vector<visit> path;
        // The part of the pack the current chunk touched, to be let go after it.
        uint64_t touched_begin = UINT64_MAX, touched_end = 0;

        void touch(uint64_t begin, uint64_t end) {
            touched_begin = std::min(touched_begin, begin);
            touched_end = std::max(touched_end, end);
        }
    };

    // Per position, the deltas made from it, by position: children[first_child[p]] onwards.
    std::vector<uint32_t> first_child;
    std::vector<uint32_t> children;

    // One commit: its header inflated and parsed, its parents found among the positions.
    void parse_one(uint32_t position, z_stream& stream, worker_state& worker) {
        index.counts_[position] = not_held;
        const pack_file& file = *packs[pack_of[position]].file;
        if (inflateReset(&stream) != Z_OK)
            return;
        commit_header_inflation step{&stream, &file, entry_offsets[position], entry_ends[position]};
        uint64_t end = 0;
        for (uint64_t room = 512;; room *= 2) {
            if (room > header_limit)
                return;
            if (worker.buffer.size() < room)
                worker.buffer.resize(room);
            step.output = worker.buffer.data();
            step.room = room;
            const uint64_t searched = step.produced > 0 ? step.produced - 1 : 0;
            if (!run_mapped_read(file.data, file.data + file.size, inflate_commit_header, &step) ||
                step.failed || step.produced > step.declared)
                return;
            end = header_end(worker.buffer.data(), searched, step.produced);
            if (end)
                break;
            if (step.ended) {
                // A commit without a message: the whole object is its header.
                if (step.produced != step.declared)
                    return;
                end = step.produced;
                break;
            }
        }
        record(position, worker.buffer.data(), end, worker);
    }

    // The commit at `position` from its header (the first `end` bytes of `bytes`).
    void record(uint32_t position, const uint8_t* bytes, uint64_t end, worker_state& worker) {
        const char* text = reinterpret_cast<const char*>(bytes);
        const commit parsed =
            parse_stored_commit(boundary, index.ids_[position], substring(text, text + end));
        if (!parsed.valid)
            return;
        const signature committer =
            parse_signature(parsed.committer.empty() ? parsed.author : parsed.committer);
        const auto count = static_cast<uint32_t>(parsed.parent_count());
        uint32_t found[2] = {0, 0};
        const size_t extra_start = worker.extra.size();
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t parent = 0;
            if (!index.find_near(position, parsed.parent(i), parent) &&
                !index.find_listed(parsed.parent(i), parent)) {
                worker.extra.resize(extra_start);
                return;
            }
            if (count <= 2)
                found[i] = parent;
            else
                worker.extra.push_back(parent);
        }
        index.times_[position] = committer.seconds;
        if (count > 2) {
            worker.merges.push_back({position, static_cast<uint32_t>(extra_start), count});
            index.counts_[position] = listed_apart;
            return;
        }
        index.parents_[2 * position] = found[0];
        index.parents_[2 * position + 1] = found[1];
        index.counts_[position] = static_cast<uint8_t>(count);
    }

    // Inflates the entry at `position` whole into `out`: a commit's object, or a delta's
    // instructions. False when it is damaged, of another type, or larger than a commit may be.
    bool inflate_entry(uint32_t position, bool delta, z_stream& stream, std::vector<uint8_t>& out,
                       worker_state& worker) {
        const pack_file& file = *packs[pack_of[position]].file;
        entry_header_step header{&file, entry_offsets[position], {}};
        if (!run_mapped_read(file.data, file.data + file.size, read_header, &header) || !header.valid)
            return false;
        const int type = header.header.type;
        if ((delta ? type != offset_delta_type && type != reference_delta_type : type != commit_entry_type) ||
            header.header.size > whole_commit_limit || header.header.data_offset >= entry_ends[position])
            return false;
        worker.touch(entry_offsets[position], entry_ends[position]);
        out.resize(header.header.size);
        if (inflateReset(&stream) != Z_OK)
            return false;
        whole_inflation step{&stream, file.data + header.header.data_offset,
                             entry_ends[position] - header.header.data_offset, out.data(), out.size()};
        return run_mapped_read(file.data, file.data + file.size, inflate_whole, &step) && step.ok;
    }

    // The commit at `position` made from its delta and the base object `base`, into `out`.
    bool rebuild(uint32_t position, const std::vector<uint8_t>& base, std::vector<uint8_t>& out,
                 z_stream& stream, worker_state& worker) {
        if (!inflate_entry(position, true, stream, worker.instructions, worker))
            return false;
        const uint8_t* instructions = worker.instructions.data();
        const uint8_t* const end = instructions + worker.instructions.size();
        uint64_t base_size = 0, result_size = 0;
        if (!read_delta_size(instructions, end, base_size) ||
            !read_delta_size(instructions, end, result_size) || base_size != base.size() ||
            result_size > whole_commit_limit)
            return false;
        out.resize(result_size);
        return apply_delta(out.data(), result_size, instructions, static_cast<uint64_t>(end - instructions),
                           base.data(), base.size());
    }

    // A whole commit that deltas are made from, and every commit made from it, down each chain:
    // each object rebuilt once, only the objects of the chain being walked kept.
    void parse_family(uint32_t root, z_stream& stream, worker_state& worker) {
        auto& levels = worker.levels;
        auto parse_level = [&](uint32_t position, size_t level) {
            const std::vector<uint8_t>& object = levels[level];
            // A commit without a message: the whole object is its header.
            const uint64_t end = header_end(object.data(), 0, object.size());
            record(position, object.data(), end ? end : object.size(), worker);
        };
        if (levels.empty())
            levels.emplace_back();
        if (!inflate_entry(root, false, stream, levels[0], worker)) {
            parse_one(root, stream, worker); // as much as its header gives; its deltas are not held
            return;
        }
        parse_level(root, 0);
        auto& path = worker.path;
        path.clear();
        path.push_back({root, first_child[root]});
        while (!path.empty()) {
            auto& top = path.back();
            if (top.next_child == first_child[top.position + 1]) {
                path.pop_back();
                continue;
            }
            const uint32_t child = children[top.next_child++];
            const size_t level = path.size();
            if (levels.size() <= level)
                levels.emplace_back();
            if (!rebuild(child, levels[level - 1], levels[level], stream, worker))
                continue; // not held, nor anything made from it
            parse_level(child, level);
            path.push_back({child, first_child[child]});
        }
    }

    // The deltas made from each commit, for the walk down every chain from its whole base.
    void list_children() {
        const auto total = static_cast<uint32_t>(delta_bases.size());
        first_child.assign(size_t(total) + 1, 0);
        for (uint32_t base : delta_bases)
            if (base != no_position)
                ++first_child[base + 1];
        for (uint32_t position = 0; position < total; ++position)
            first_child[position + 1] += first_child[position];
        children.resize(first_child[total]);
        std::vector<uint32_t> filled(first_child.begin(), first_child.end() - 1);
        for (uint32_t position = 0; position < total; ++position)
            if (delta_bases[position] != no_position)
                children[filled[delta_bases[position]]++] = position;
    }

    void parse_all() {
        const auto total = static_cast<uint32_t>(index.ids_.size());
        index.times_.assign(total, 0);
        index.parents_.assign(2 * static_cast<size_t>(total), 0);
        index.counts_.assign(total, not_held);
        list_children();
        std::vector<worker_state> workers(threads);
        std::atomic<uint32_t> next{0};
        auto parse = [&](uint32_t thread) {
            z_stream stream{};
            if (inflateInit(&stream) != Z_OK)
                return;
            worker_state& worker = workers[thread];
            for (;;) {
                const uint32_t begin = next.fetch_add(parse_chunk);
                if (begin >= total)
                    break;
                const uint32_t end = std::min(total, begin + parse_chunk);
                worker.touched_begin = UINT64_MAX;
                worker.touched_end = 0;
                for (uint32_t position = begin; position < end; ++position) {
                    // A delta is rebuilt with the family of its whole base.
                    if (delta_bases[position] != no_position)
                        continue;
                    worker.touch(entry_offsets[position], entry_ends[position]);
                    if (first_child[position] == first_child[position + 1])
                        parse_one(position, stream, worker);
                    else
                        parse_family(position, stream, worker);
                }
                // What the chunk read is not read again. A family's deltas lie in its root's
                // pack, wherever in it.
                const pack_file& file = *packs[pack_of[begin]].file;
                if (pack_of[end - 1] == pack_of[begin] && worker.touched_begin < worker.touched_end)
                    file.region->drop_resident_pages(worker.touched_begin, worker.touched_end);
            }
            inflateEnd(&stream);
        };
        run_on_threads(threads, parse);
        for (const worker_state& worker : workers) {
            for (const octopus& merge : worker.merges) {
                index.parents_[2 * merge.position] = static_cast<uint32_t>(index.extra_.size());
                index.parents_[2 * merge.position + 1] = merge.count;
                index.extra_.insert(index.extra_.end(), worker.extra.begin() + merge.first,
                                    worker.extra.begin() + merge.first + merge.count);
            }
        }
    }
};

SP<pack_commit_index> pack_commit_index::build(const std::vector<pack_views>& packs, uint32_t threads,
                                               const shallow_commits* boundary) {
    auto made = make_sp<pack_commit_index>();
    builder build{*made, packs, std::max<uint32_t>(threads, 1), boundary, {}, {}, {}, {}, {}, {}};
    for (uint32_t pack = 0; pack < packs.size(); ++pack)
        build.list_pack(pack);
    build.parse_all();
    return made;
}

// Ids are hashes, spread evenly: each probe goes where the id's leading bytes place it between the
// keys known just outside the range, which finds it in two or three reads where halving a million
// ids costs twenty cache misses. Halving takes over after a few rounds, whatever the ids are.
bool pack_commit_index::find_in(const pack_range& range, const object_id& id, uint32_t& position) const {
    const uint32_t* order = by_id_.data();
    uint32_t low = range.first;
    uint32_t high = range.end;
    const uint64_t key = read_be64(id.bytes.data());
    uint64_t below = 0;
    uint64_t above = UINT64_MAX;
    for (int round = 0; low < high; ++round) {
        uint32_t middle = low + (high - low) / 2;
        if (round < 4 && below <= key && key <= above) {
            const auto slots = static_cast<unsigned __int128>(high - low) + 1;
            const auto step = static_cast<uint64_t>(static_cast<unsigned __int128>(key - below) * slots /
                                                    (static_cast<unsigned __int128>(above - below) + 1));
            middle = static_cast<uint32_t>(std::clamp<uint64_t>(low + step, low + 1, high) - 1);
        }
        const object_id& probe = ids_[order[middle]];
        const int compared = std::memcmp(probe.bytes.data(), id.bytes.data(), object_id_size);
        if (compared == 0) {
            position = order[middle];
            return true;
        }
        if (compared < 0) {
            low = middle + 1;
            below = read_be64(probe.bytes.data());
        } else {
            high = middle;
            above = read_be64(probe.bytes.data());
        }
    }
    return false;
}

// git writes a commit shortly before its parents: the next few positions are looked at first.
bool pack_commit_index::find_near(uint32_t child, const object_id& id, uint32_t& position) const {
    const uint32_t end =
        static_cast<uint32_t>(std::min<size_t>(ids_.size(), size_t(child) + 1 + near_window));
    for (uint32_t candidate = child + 1; candidate < end; ++candidate) {
        if (same_object_id(ids_[candidate], id)) {
            position = candidate;
            return true;
        }
    }
    return false;
}

bool pack_commit_index::find_listed(const object_id& id, uint32_t& position) const {
    for (const pack_range& range : packs_)
        if (find_in(range, id, position))
            return true;
    return false;
}

bool pack_commit_index::find(const object_id& id, uint32_t& position) const {
    for (const pack_range& range : packs_)
        if (find_in(range, id, position) && holds(position))
            return true;
    return false;
}

void pack_commit_index::parents_at(uint32_t position, std::vector<uint32_t>& out) const {
    out.clear();
    const uint8_t count = counts_[position];
    if (count == listed_apart) {
        const uint32_t first = parents_[2 * position];
        out.assign(extra_.begin() + first, extra_.begin() + first + parents_[2 * position + 1]);
        return;
    }
    if (count == not_held)
        return;
    out.assign(parents_.begin() + 2 * position, parents_.begin() + 2 * position + count);
}

} // namespace ostrel
