// Pack files and their version-2 indexes: finding an object's entry through the index, and
// reading it, with offset and reference delta chains resolved down to their base and back up.
#pragma once

#include "core/base/result.h"
#include "core/memory/ref_counted.h"
#include "ostrel/io/file_system.h"
#include "ostrel/objects/object_data.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

class object_cache;

// Views into a mapped index file, valid while `region` lives.
struct pack_index {
    mem_region_ptr region;
    const uint8_t* start = nullptr;
    const uint8_t* ids = nullptr;       // 20 bytes each, ascending
    const uint8_t* crcs = nullptr;      // not read
    const uint8_t* offsets32 = nullptr; // big-endian, top bit selects the 64-bit table
    const uint8_t* offsets64 = nullptr;
    const uint8_t* end = nullptr; // before the index's own checksum
    uint32_t count = 0;
};

// Views into a mapped pack file, valid while `region` lives. Entry offsets count from `data`.
struct pack_file {
    mem_region_ptr region;
    uint64_t size = 0;
    const uint8_t* data = nullptr;
    const uint8_t* entries_end = nullptr; // before the pack's checksum
};

// Reads and checks an index (mapped when it is 1 MiB or more). Errors are labelled open_pack_index.
result<pack_index> open_pack_index(file_system& fs, substring path);
// Reads and checks a pack's header. Errors are labelled open_pack.
result<pack_file> open_pack(file_system& fs, substring path);

// The entry offset of `id` in the pack, or 0 when the index does not list it (or names a 64-bit
// offset outside its table).
uint64_t find_pack_offset(const object_id& id, const pack_index& index);

// The object `id` from this pack: nothing when the index does not list it, or an error when its
// entry or a delta below it cannot be read (truncated when the pack ends inside it, malformed when
// it is corrupt, io when the mapping went away). `serial` names the pack in the cache (which may
// be null). Each entry read, each delta's declared result (before room is taken for it) and the
// object returned (also from the cache) are checked against `limit`.
result<std::optional<object_data>> find_object_with_cache(const object_id& id, const pack_index& index,
                                                          const pack_file& file, uint64_t serial,
                                                          size_limit limit, object_cache* cache);

// The object `id` when this pack stores it whole, inflated into `out` (resized to its size plus
// one spare byte) without the cache or any other allocation: true with its type. True with type
// none when the pack stores it as a delta, false when the index does not list it; an error when
// its entry cannot be read or `limit` refuses it.
result<bool> read_whole_entry(const object_id& id, const pack_index& index, const pack_file& file,
                              size_limit limit, std::vector<uint8_t>& out, object_type& type);

// An entry's header: its type (1 to 4 whole, 6 and 7 deltas), declared size, where its zlib
// stream starts, and for a delta where its base is: the base's offset (an offset delta's) or id
// (a reference delta's). Touches mapped bytes without a guard: callers run it under
// run_mapped_read. False when the entry is damaged or cut short.
struct pack_entry_header {
    int type = 0;
    uint64_t size = 0;
    uint64_t data_offset = 0;
    uint64_t base_offset = 0;
    object_id base_id;
};
bool read_pack_entry_header(const pack_file& file, uint64_t offset, pack_entry_header& out);

// One pack of a repository, shared by the object store's pack lists. Opened and closed under
// the store's exclusive lock; read under its shared lock.
class pack final : public ref_counted {
public:
    pack(std::string index_path, std::string pack_path, uint64_t serial)
        : index_path_(std::move(index_path)), pack_path_(std::move(pack_path)), serial_(serial) {}

    // Opens the index and then the pack when not open yet. A pack that fails stays closed, with
    // the failure returned; the store looks for its objects elsewhere.
    result<void> open(file_system& fs);
    // Releases both mappings; the next open maps them again.
    void close();
    // Both mappings give their pages back to the files (see mem_region); reads go on as before.
    void drop_resident_pages() const;

    bool is_open() const { return open_; }
    // Whether the last open failed (and nothing opened it since).
    bool open_failed() const { return open_failed_; }
    uint64_t serial() const { return serial_; }
    const std::string& index_path() const { return index_path_; }
    const std::string& pack_path() const { return pack_path_; }

    // Nothing when closed or when the pack does not hold the id; when the last open failed for
    // lack of memory, that failure.
    result<std::optional<object_data>> find(const object_id& id, size_limit limit, object_cache* cache) const;
    // The two mappings, for readers that walk the whole pack; null when closed. Valid while the
    // pack stays open (the store's shared lock held).
    const pack_index* index_view() const { return open_ ? &index_ : nullptr; }
    const pack_file* file_view() const { return open_ ? &file_ : nullptr; }
    // read_whole_entry on this pack; false when closed.
    result<bool> read_whole(const object_id& id, size_limit limit, std::vector<uint8_t>& out,
                            object_type& type) const;

private:
    std::string index_path_;
    std::string pack_path_;
    uint64_t serial_;
    bool open_ = false;
    bool open_failed_ = false;
    // Why the last open failed when the memory ran short: the pack may hold any object, so a
    // search answers with this rather than call the object missing.
    std::optional<::error> short_of_memory_;
    pack_index index_;
    pack_file file_;
};

} // namespace ostrel
