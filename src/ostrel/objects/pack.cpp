// Pack reading. Every touch of mapped bytes runs as a guarded step, so that a pack or index
// truncated by another process fails the step instead of killing the program.
#include "ostrel/objects/pack.h"
#include "ostrel/objects/big_endian.h"

#include "ostrel/io/pack_read_guard.h"
#include "ostrel/objects/delta.h"
#include "ostrel/objects/object_cache.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>
#include <zlib.h>

namespace ostrel {

namespace {

constexpr uint64_t index_header_size = 1032; // magic, version and fanout
constexpr uint64_t index_minimum_size = 1072;
constexpr uint64_t pack_minimum_size = 32;
// Probes of a pack index lookup placed by interpolation before it falls back to halving.
constexpr int interpolated_rounds = 4;

// --- opening ---------------------------------------------------------------------------------

struct index_check {
    const uint8_t* bytes;
    uint64_t size;
    const char* failure = nullptr;
    bool cut = false;
};

void check_index(void* context) {
    index_check& check = *static_cast<index_check*>(context);
    const uint8_t* bytes = check.bytes;
    static constexpr uint8_t magic[4] = {0xFF, 0x74, 0x4F, 0x63};
    if (std::memcmp(bytes, magic, 4) != 0) {
        check.failure = "Magic number mismatch";
        return;
    }
    if (read_be32(bytes + 4) != 2) {
        check.failure = "Unknown pack index version";
        return;
    }
    for (int b = 1; b < 256; ++b) {
        if (read_be32(bytes + 8 + 4 * b) < read_be32(bytes + 8 + 4 * (b - 1))) {
            check.failure = "Invalid fanout table";
            return;
        }
    }
    const uint64_t count = read_be32(bytes + 8 + 4 * 255);
    if (check.size - index_minimum_size < 28 * count) {
        check.failure = "Invalid fanout value";
        check.cut = true; // the count is readable; the tables it names are not all there
    }
}

struct pack_check {
    const uint8_t* bytes;
    const char* failure = nullptr;
};

void check_pack(void* context) {
    pack_check& check = *static_cast<pack_check*>(context);
    if (std::memcmp(check.bytes, "PACK", 4) != 0)
        check.failure = "Magic number mismatch";
    else if (read_be32(check.bytes + 4) != 2)
        check.failure = "Unknown pack version";
}

// --- lookup ----------------------------------------------------------------------------------

struct offset_lookup {
    const pack_index* index;
    const uint8_t* id;
    uint64_t offset = 0;
};

void lookup_offset(void* context) {
    offset_lookup& lookup = *static_cast<offset_lookup*>(context);
    const pack_index& index = *lookup.index;
    const uint8_t* fanout = index.start + 8;
    const uint8_t first = lookup.id[0];
    uint32_t low = first == 0 ? 0 : read_be32(fanout + 4 * (first - 1));
    uint32_t high = read_be32(fanout + 4 * first);
    if (high > index.count)
        high = index.count; // a later fanout step can never name more ids than the last one
    if (low >= high)
        return;
    // Ids are hashes, spread evenly: the first probes go where the id's leading bytes say it lies
    // between the keys known just outside the range (the fanout byte's bounds, then the probes'),
    // which finds it in a few reads where halving costs a dozen cache misses over a large index.
    // Any probe inside the range keeps the search sound, and halving after a few rounds bounds the
    // reads whatever a damaged index holds.
    const uint64_t key = read_be64(lookup.id);
    uint64_t below = static_cast<uint64_t>(first) << 56;
    uint64_t above = below | 0x00FFFFFFFFFFFFFFull;
    for (int round = 0; low < high; ++round) {
        uint32_t middle = low + (high - low) / 2;
        if (round < interpolated_rounds && below <= key && key <= above) {
            // Slots from the one below the range to the one above it, scaled by the key's place.
            const auto slots = static_cast<unsigned __int128>(high - low) + 1;
            const auto step = static_cast<uint64_t>(static_cast<unsigned __int128>(key - below) * slots /
                                                    (static_cast<unsigned __int128>(above - below) + 1));
            middle = static_cast<uint32_t>(std::clamp<uint64_t>(low + step, low + 1, high) - 1);
        }
        const uint8_t* probe = index.ids + object_id_size * middle;
        if (std::memcmp(probe, lookup.id, object_id_size) < 0) {
            low = middle + 1;
            below = read_be64(probe);
        } else {
            high = middle;
            above = read_be64(probe);
        }
    }
    if (low >= index.count || std::memcmp(index.ids + object_id_size * low, lookup.id, object_id_size) != 0)
        return;
    const uint32_t small = read_be32(index.offsets32 + 4ull * low);
    if (!(small & 0x80000000u)) {
        lookup.offset = small;
        return;
    }
    // The slot comes from the file: compared as a count, never as a pointer that may pass the end.
    const uint64_t slot = small & 0x7FFFFFFFu;
    if (slot >= static_cast<uint64_t>(index.end - index.offsets64) / 8)
        return;
    lookup.offset = read_be64(index.offsets64 + 8 * slot);
}

// --- entries ---------------------------------------------------------------------------------

enum : int { entry_offset_delta = 6, entry_reference_delta = 7 };

struct entry_read {
    const pack_file* file;
    const pack_index* index;
    uint64_t offset;
    // Out:
    bool valid = false;
    int type = 0;
    uint64_t size = 0;
    bool cut = false;                     // invalid because the pack ends inside the entry
    uint64_t data_offset = 0;             // of the zlib stream
    uint64_t base_offset = 0;             // of an offset delta's base
    uint8_t base_id[object_id_size] = {}; // of a reference delta's base
};

void read_entry(void* context) {
    entry_read& entry = *static_cast<entry_read*>(context);
    const pack_file& file = *entry.file;
    if (entry.offset < 12)
        return;
    // An offset from the index may be anything up to 2^64 - 1: compared without an addition
    // that could wrap. An entry past the end means the pack was cut short.
    if (entry.offset >= file.size || file.size - entry.offset <= object_id_size) {
        entry.cut = true;
        return;
    }
    const uint8_t* position = file.data + entry.offset;
    const uint8_t* const end = file.entries_end;
    uint8_t byte = *position++;
    entry.type = (byte >> 4) & 7;
    uint64_t size = byte & 15;
    int shift = 4;
    for (int count = 1; byte & 0x80; ++count) {
        if (position >= end)
            entry.cut = true;
        if (count == 10 || position >= end)
            return;
        byte = *position++;
        size |= static_cast<uint64_t>(byte & 0x7F) << shift;
        shift += 7;
    }
    entry.size = size;
    if (entry.type == 0 || entry.type == 5)
        return;
    if (entry.type == entry_reference_delta) {
        if (end - position < static_cast<ptrdiff_t>(object_id_size)) {
            entry.cut = true;
            return;
        }
        std::memcpy(entry.base_id, position, object_id_size);
        position += object_id_size;
    } else if (entry.type == entry_offset_delta) {
        if (position >= end) {
            entry.cut = true;
            return;
        }
        byte = *position++;
        uint64_t distance = byte & 0x7F;
        for (int count = 1; byte & 0x80; ++count) {
            if (position >= end)
                entry.cut = true;
            // Another 7 bits would push set bits off the top: the distance would wrap.
            if (count == 9 || position >= end || distance + 1 > (UINT64_MAX >> 7))
                return;
            byte = *position++;
            distance = ((distance + 1) << 7) | (byte & 0x7F);
        }
        // A distance of 0 would name the entry itself: a chain that never ends.
        if (distance == 0 || distance > entry.offset)
            return;
        entry.base_offset = entry.offset - distance;
    }
    entry.data_offset = static_cast<uint64_t>(position - file.data);
    entry.valid = true;
}

// Inflation of one entry's stream into a buffer of its declared size. The stream is set up and
// ended by the caller, so an abandoned step leaks nothing.
struct inflate_step {
    z_stream* stream;
    const uint8_t* input;
    uint64_t input_length;
    uint8_t* output;
    uint64_t output_length;
    uint64_t produced = 0;
    bool ended = false;
    bool failed = false;
    bool cut = false; // the input ran out before the stream ended
};

void run_inflate(void* context) {
    inflate_step& step = *static_cast<inflate_step*>(context);
    z_stream& stream = *step.stream;
    uint64_t input_left = step.input_length;
    for (;;) {
        if (stream.avail_in == 0 && input_left > 0) {
            const uInt slice = static_cast<uInt>(std::min<uint64_t>(input_left, 1u << 30));
            stream.next_in = const_cast<Bytef*>(step.input + (step.input_length - input_left));
            stream.avail_in = slice;
            input_left -= slice;
        }
        const uint64_t room = step.output_length - step.produced;
        // One spare byte of room shows a stream that holds more than it declared.
        uint8_t spare = 0;
        const uInt chunk = static_cast<uInt>(std::min<uint64_t>(room, 1u << 30));
        stream.next_out = room > 0 ? step.output + step.produced : &spare;
        stream.avail_out = room > 0 ? chunk : 1;
        const uInt before = stream.avail_out;
        const int code = ::inflate(&stream, Z_NO_FLUSH);
        const uint64_t done = before - stream.avail_out;
        if (room == 0 && done > 0) {
            step.failed = true;
            return;
        }
        step.produced += done;
        if (code == Z_STREAM_END) {
            step.ended = true;
            return;
        }
        if (code != Z_OK && code != Z_BUF_ERROR) {
            step.failed = true;
            return;
        }
        if (done == 0 && stream.avail_in == 0 && input_left == 0) {
            step.failed = true;
            step.cut = true;
            return;
        }
        if (code == Z_BUF_ERROR && done == 0 && stream.avail_in > 0 && room > 0) {
            step.failed = true;
            return;
        }
    }
}

enum class inflate_outcome { ok, bad, cut, read_failed };

// One inflater per thread, reset between entries: setting one up allocates its state and window,
// which cost more than inflating the small objects (commits, trees, deltas) most reads are.
class thread_inflater {
public:
    ~thread_inflater() {
        if (ready_)
            inflateEnd(&stream_);
    }
    z_stream* take() {
        if (!ready_) {
            stream_ = z_stream{};
            if (inflateInit(&stream_) != Z_OK)
                return nullptr;
            ready_ = true;
        } else if (inflateReset(&stream_) != Z_OK) {
            return nullptr;
        }
        // A reset keeps the last entry's input position: the next entry starts with none.
        stream_.next_in = nullptr;
        stream_.avail_in = 0;
        return &stream_;
    }

private:
    z_stream stream_{};
    bool ready_ = false;
};

inflate_outcome inflate_entry(const pack_file& file, uint64_t data_offset, uint8_t* output, uint64_t size) {
    thread_local thread_inflater inflater;
    z_stream* stream = inflater.take();
    if (!stream)
        return inflate_outcome::bad;
    const uint8_t* input = file.data + data_offset;
    inflate_step step{stream, input, static_cast<uint64_t>(file.entries_end - input), output, size};
    const bool read = run_mapped_read(file.data, file.data + file.size, run_inflate, &step);
    if (!read)
        return inflate_outcome::read_failed;
    if (step.cut)
        return inflate_outcome::cut;
    return step.ended && !step.failed && step.produced == size ? inflate_outcome::ok : inflate_outcome::bad;
}

struct pending_delta {
    uint64_t data_offset;
    uint64_t offset;
    uint64_t size;
};

// Mapped bytes that went away under a guarded step: the pack was cut short by another process.
error read_failed(source_location where = source_location::here()) {
    return ::error(error_kind::io, "Read Failed", where);
}

// The failure of an inflation that did not give its declared size; `message` names what was
// inflated.
error inflate_failure(inflate_outcome outcome, const char* message, source_location where) {
    if (outcome == inflate_outcome::read_failed)
        return read_failed(where);
    return ::error(outcome == inflate_outcome::cut ? error_kind::truncated : error_kind::malformed, message,
                   where);
}

// Room for delta data, reused along a chain. Not cleared: only the bytes a stream really
// produces are ever touched, whatever size its entry declares.
class delta_scratch {
public:
    // Null when the memory cannot be had.
    uint8_t* reserve(uint64_t size) {
        if (bytes_ && size <= capacity_)
            return bytes_.get();
        if (size >= SIZE_MAX)
            return nullptr;
        capacity_ = std::max<uint64_t>(size, 1);
        bytes_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(capacity_)]);
        return bytes_.get();
    }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    uint64_t capacity_ = 0;
};

// One delta of a chain applied to `base`. Its declared sizes are checked before anything is
// allocated: the base size against the base it is applied to, the result size against `limit`.
result<SP<buffer>> apply_pending_delta(const pack_file& file, const pending_delta& delta, const buffer& base,
                                       size_limit limit, delta_scratch& scratch) {
    uint8_t* instructions = scratch.reserve(delta.size);
    if (!instructions)
        return ::error(error_kind::unspecified, "Memory allocation failed", source_location::here());
    const inflate_outcome inflated = inflate_entry(file, delta.data_offset, instructions, delta.size);
    if (inflated != inflate_outcome::ok)
        return inflate_failure(inflated, "Deflate failed data", source_location::here());
    const uint8_t* position = instructions;
    const uint8_t* const end = position + delta.size;
    uint64_t base_size = 0, result_size = 0;
    if (!read_delta_size(position, end, base_size) || !read_delta_size(position, end, result_size) ||
        base_size != base.size())
        return ::error(error_kind::malformed, "Invalid delta data", source_location::here());
    if (const char* refused = size_limit_failure(limit, result_size))
        return ::error(error_kind::size_limit, refused, source_location::here());
    SP<buffer> made = buffer::create(result_size);
    if (!made)
        return ::error(error_kind::unspecified, "Memory allocation failed", source_location::here());
    if (!apply_delta(made->mutable_data(), result_size, position, static_cast<uint64_t>(end - position),
                     base.data(), base.size()))
        return ::error(error_kind::malformed, "Invalid delta data", source_location::here());
    return made;
}

} // namespace

result<pack_index> open_pack_index(file_system& fs, substring path) {
    auto read = fs.read_file(path, true, read_mode::mapped, size_limit::none);
    if (!read.ok() && is_out_of_memory(read.error()))
        return read.take_error();
    if (!read.ok() || !read.value() || read.value()->size() == 0)
        return ::error(error_kind::io, "Unable to map file", source_location::here());
    mem_region_ptr region = read.release_value();
    const uint64_t size = region->size();
    if (size < index_minimum_size)
        return ::error(error_kind::truncated, "Pack index file too small", source_location::here());
    index_check check{region->data(), size};
    if (!run_mapped_read(region->data(), region->data() + size, check_index, &check))
        return ::error(error_kind::io, "Unable to read index file", source_location::here());
    if (check.failure)
        return ::error(check.cut ? error_kind::truncated : error_kind::malformed, check.failure,
                       source_location::here());
    pack_index index;
    index.start = region->data();
    index.count = read_be32(index.start + 8 + 4 * 255);
    index.ids = index.start + index_header_size;
    index.crcs = index.ids + object_id_size * index.count;
    index.offsets32 = index.crcs + 4ull * index.count;
    index.offsets64 = index.crcs + 8ull * index.count;
    index.end = index.start + size - object_id_size;
    index.region = std::move(region);
    return index;
}

result<pack_file> open_pack(file_system& fs, substring path) {
    auto read = fs.read_file(path, true, read_mode::mapped, size_limit::none);
    if (!read.ok() && is_out_of_memory(read.error()))
        return read.take_error();
    if (!read.ok() || !read.value() || read.value()->size() == 0)
        return ::error(error_kind::io, "Unable to map file", source_location::here());
    mem_region_ptr region = read.release_value();
    const uint64_t size = region->size();
    if (size < pack_minimum_size)
        return ::error(error_kind::truncated, "Pack file too small", source_location::here());
    pack_check check{region->data()};
    if (!run_mapped_read(region->data(), region->data() + size, check_pack, &check))
        return ::error(error_kind::io, "Unable to read pack file", source_location::here());
    if (check.failure)
        return ::error(error_kind::malformed, check.failure, source_location::here());
    pack_file file;
    file.size = size;
    file.data = region->data();
    file.entries_end = file.data + size - object_id_size;
    file.region = std::move(region);
    return file;
}

uint64_t find_pack_offset(const object_id& id, const pack_index& index) {
    if (!index.start)
        return 0;
    offset_lookup lookup{&index, id.bytes.data()};
    if (!run_mapped_read(index.start, index.end + object_id_size, lookup_offset, &lookup))
        return 0;
    return lookup.offset;
}

result<std::optional<object_data>> find_object_with_cache(const object_id& id, const pack_index& index,
                                                          const pack_file& file, uint64_t serial,
                                                          size_limit limit, object_cache* cache) {
    offset_lookup lookup{&index, id.bytes.data()};
    if (!run_mapped_read(index.start, index.end + object_id_size, lookup_offset, &lookup))
        return read_failed();
    uint64_t offset = lookup.offset;
    if (offset == 0)
        return std::optional<object_data>();

    // Every entry of a sound chain is a different entry of this pack, so a chain with more deltas
    // than the index lists objects goes round a loop. The walk keeps 24 bytes per step and
    // allocates nothing else, so any length git can write reads.
    const uint64_t longest_chain = index.count;
    std::vector<pending_delta> deltas;
    object_type type = object_type::none;
    SP<const buffer> current;
    for (;;) {
        if (cache && cache->find({serial, offset}, type, current))
            break;
        if (deltas.size() >= longest_chain)
            return ::error(error_kind::malformed, "Invalid pack data", source_location::here());
        entry_read entry{&file, &index, offset};
        if (!run_mapped_read(file.data, file.data + file.size, read_entry, &entry))
            return read_failed();
        if (!entry.valid)
            return ::error(entry.cut ? error_kind::truncated : error_kind::malformed, "Invalid pack data",
                           source_location::here());
        if (const char* refused = size_limit_failure(limit, entry.size))
            return ::error(error_kind::size_limit, refused, source_location::here());
        if (entry.type == entry_reference_delta) {
            offset_lookup base{&index, entry.base_id};
            if (!run_mapped_read(index.start, index.end + object_id_size, lookup_offset, &base))
                return read_failed();
            entry.base_offset = base.offset;
        }
        if (entry.type == entry_offset_delta || entry.type == entry_reference_delta) {
            // A base in another pack is not looked for.
            if (entry.base_offset == 0)
                return ::error(error_kind::malformed, "Invalid pack data", source_location::here());
            deltas.push_back({entry.data_offset, offset, entry.size});
            offset = entry.base_offset;
            continue;
        }
        SP<buffer> base = buffer::create(entry.size);
        if (!base)
            return ::error(error_kind::unspecified, "Memory allocation failed", source_location::here());
        const inflate_outcome inflated =
            inflate_entry(file, entry.data_offset, base->mutable_data(), entry.size);
        if (inflated != inflate_outcome::ok)
            return inflate_failure(inflated, "Deflate failed", source_location::here());
        type = static_cast<object_type>(entry.type);
        current = base;
        if (cache)
            cache->insert({serial, offset}, type, current);
        break;
    }

    delta_scratch scratch;
    for (size_t i = deltas.size(); i-- > 0;) {
        // The base is released as soon as the next object is made (unless the cache keeps it).
        SP<buffer> made = TRY(apply_pending_delta(file, deltas[i], *current, limit, scratch));
        current = made;
        if (cache)
            cache->insert({serial, deltas[i].offset}, type, current);
    }
    // A cached object was made under whatever limit its first reader had.
    if (const char* refused = size_limit_failure(limit, current->size()))
        return ::error(error_kind::size_limit, refused, source_location::here());
    return std::optional<object_data>(object_data{type, current});
}

result<bool> read_whole_entry(const object_id& id, const pack_index& index, const pack_file& file,
                              size_limit limit, std::vector<uint8_t>& out, object_type& type) {
    type = object_type::none;
    offset_lookup lookup{&index, id.bytes.data()};
    if (!run_mapped_read(index.start, index.end + object_id_size, lookup_offset, &lookup))
        return read_failed();
    if (lookup.offset == 0)
        return false;
    entry_read entry{&file, &index, lookup.offset};
    if (!run_mapped_read(file.data, file.data + file.size, read_entry, &entry))
        return read_failed();
    if (!entry.valid)
        return ::error(entry.cut ? error_kind::truncated : error_kind::malformed, "Invalid pack data",
                       source_location::here());
    if (entry.type == entry_offset_delta || entry.type == entry_reference_delta)
        return true; // the caller builds it through the delta chain
    if (const char* refused = size_limit_failure(limit, entry.size))
        return ::error(error_kind::size_limit, refused, source_location::here());
    // One spare byte keeps data() valid for an empty object.
    if (out.size() < entry.size + 1)
        out.resize(entry.size + 1);
    const inflate_outcome inflated = inflate_entry(file, entry.data_offset, out.data(), entry.size);
    if (inflated != inflate_outcome::ok)
        return inflate_failure(inflated, "Deflate failed", source_location::here());
    type = static_cast<object_type>(entry.type);
    out.resize(entry.size + 1);
    return true;
}

bool read_pack_entry_header(const pack_file& file, uint64_t offset, pack_entry_header& out) {
    entry_read entry{&file, nullptr, offset};
    read_entry(&entry);
    if (!entry.valid)
        return false;
    out.type = entry.type;
    out.size = entry.size;
    out.data_offset = entry.data_offset;
    out.base_offset = entry.base_offset;
    std::memcpy(out.base_id.bytes.data(), entry.base_id, object_id_size);
    return true;
}

result<void> pack::open(file_system& fs) {
    if (open_)
        return {};
    open_failed_ = true;
    short_of_memory_.reset();
    result<void> opened = [&]() -> result<void> {
        pack_index index = TRY(open_pack_index(fs, index_path_));
        pack_file file = TRY(open_pack(fs, pack_path_));
        index_ = std::move(index);
        file_ = std::move(file);
        return {};
    }();
    if (!opened.ok()) {
        if (is_out_of_memory(opened.error()))
            short_of_memory_ = opened.error();
        return opened;
    }
    open_ = true;
    open_failed_ = false;
    return {};
}

void pack::close() {
    index_ = pack_index();
    file_ = pack_file();
    open_ = false;
}

void pack::drop_resident_pages() const {
    if (!open_)
        return;
    if (index_.region)
        index_.region->drop_resident_pages();
    if (file_.region)
        file_.region->drop_resident_pages();
}

result<std::optional<object_data>> pack::find(const object_id& id, size_limit limit,
                                              object_cache* cache) const {
    if (!open_) {
        if (short_of_memory_)
            return *short_of_memory_;
        return std::optional<object_data>();
    }
    return find_object_with_cache(id, index_, file_, serial_, limit, cache);
}

result<bool> pack::read_whole(const object_id& id, size_limit limit, std::vector<uint8_t>& out,
                              object_type& type) const {
    type = object_type::none;
    if (!open_) {
        if (short_of_memory_)
            return *short_of_memory_;
        return false;
    }
    return read_whole_entry(id, index_, file_, limit, out, type);
}

} // namespace ostrel
