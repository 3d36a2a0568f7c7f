// Building the pack commit index: every entry of a pack ordered by offset, the whole commits
// among them found by their headers, then their headers inflated and parsed in chunks on several
// threads, each parent id turned into a position through the index's own id order.
#include "ostrel/objects/pack_commit_index.h"

#include "core/concurrency/thread.h"
#include "ostrel/io/pack_read_guard.h"
#include "ostrel/objects/big_endian.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/signature.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <zlib.h>

namespace ostrel {

namespace {

constexpr int commit_entry_type = 1;
// Commits a worker claims at once: large enough that claiming costs nothing, small enough that
// the threads finish together.
constexpr uint32_t parse_chunk = 2048;
// Entries a worker classifies at once.
constexpr uint64_t classify_chunk = 65536;
// A header longer than this (a huge signature) is left to the object reader.
constexpr uint64_t header_limit = 1 << 20;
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

struct classify_step {
    const pack_file* file;
    const uint64_t* keys;
    uint64_t begin, end;
    uint8_t* is_commit; // by sorted place
};

void classify_entries(void* context) {
    auto& step = *static_cast<classify_step*>(context);
    for (uint64_t i = step.begin; i < step.end; ++i) {
        pack_entry_header header;
        step.is_commit[i] = read_pack_entry_header(*step.file, step.keys[i] >> 32, header) &&
                            header.type == commit_entry_type;
    }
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

} // namespace

struct pack_commit_index::builder {
    pack_commit_index& index;
    const std::vector<pack_views>& packs;
    uint32_t threads;

    // Per position, until the parse is done.
    std::vector<uint32_t> entry_offsets;
    std::vector<uint32_t> entry_ends;
    std::vector<uint32_t> pack_of;

    // Entries of one pack in offset order, its whole commits given the next positions.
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

        std::vector<uint8_t> is_commit(count, 0);
        next = 0;
        auto classify = [&](uint32_t) {
            for (;;) {
                const uint64_t begin = next.fetch_add(classify_chunk);
                if (begin >= count)
                    return;
                const uint64_t end = std::min(count, begin + classify_chunk);
                classify_step step{&file, keys.data(), begin, end, is_commit.data()};
                // A pack cut short leaves the rest of the chunk unclassified: read as before.
                run_mapped_read(file.data, file.data + file.size, classify_entries, &step);
                if (end < count)
                    file.region->drop_resident_pages(keys[begin] >> 32, keys[end] >> 32);
            }
        };
        run_on_threads(threads, classify);

        std::vector<uint32_t> position_of(count, no_position);
        const uint64_t entries_end = static_cast<uint64_t>(file.entries_end - file.data);
        for (uint64_t i = 0; i < count; ++i) {
            if (!is_commit[i])
                continue;
            const auto position = static_cast<uint32_t>(entry_offsets.size());
            position_of[keys[i] & 0xFFFFFFFFu] = position;
            entry_offsets.push_back(static_cast<uint32_t>(keys[i] >> 32));
            entry_ends.push_back(static_cast<uint32_t>(i + 1 < count ? keys[i + 1] >> 32 : entries_end));
            pack_of.push_back(pack);
        }
        keys = std::vector<uint64_t>();
        is_commit = std::vector<uint8_t>();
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
    };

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
        const char* text = reinterpret_cast<const char*>(worker.buffer.data());
        const commit parsed = parse_commit(substring(text, text + end));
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

    void parse_all() {
        const auto total = static_cast<uint32_t>(index.ids_.size());
        index.times_.assign(total, 0);
        index.parents_.assign(2 * static_cast<size_t>(total), 0);
        index.counts_.assign(total, not_held);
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
                for (uint32_t position = begin; position < end; ++position)
                    parse_one(position, stream, worker);
                // What the chunk read is not read again.
                const pack_file& file = *packs[pack_of[begin]].file;
                if (pack_of[end - 1] == pack_of[begin])
                    file.region->drop_resident_pages(entry_offsets[begin], entry_ends[end - 1]);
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

SP<pack_commit_index> pack_commit_index::build(const std::vector<pack_views>& packs, uint32_t threads) {
    auto made = make_sp<pack_commit_index>();
    builder build{*made, packs, std::max<uint32_t>(threads, 1), {}, {}, {}};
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
