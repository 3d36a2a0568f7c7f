// The index reader: header checks, entry decoding for versions 2 to 4, and the path tables.
#include "ostrel/index/index.h"

#include "core/memory/inline_buffer.h"
#include "ostrel/io/pack_read_guard.h"
#include "ostrel/io/posix_file_system.h"

#include <cstring>
#include <new>
#include <tomcrypt.h>

namespace ostrel {

namespace {

constexpr uint32_t index_signature = 0x44495243; // "DIRC"
constexpr uint64_t header_size = 12;
// The smallest entry: the fixed fields and a NUL (versions 2 and 3 pad it to 64 bytes).
constexpr uint64_t smallest_entry = 63;
constexpr size_t arena_block = 65536;

uint32_t read_be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint16_t read_be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

} // namespace

uint32_t index_name_hash(substring name, bool folded) {
    uint32_t hash = 0x811c9dc5u;
    for (const char* p = name.begin; p < name.end; ++p) {
        // Bytes are widened as signed chars, so 0x80-0xFF contribute 0xFFFFFF80-0xFFFFFFFF.
        uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        if (folded)
            value |= 0x20;
        hash ^= value;
        hash *= 0x01000193u;
    }
    return hash;
}

namespace {

bool equal_folded(substring a, substring b) {
    return a.equals_nocase(b);
}

void insert_entry(index_path_table& table, const index_entry* entry, bool folded) {
    if (4 * uint64_t(table.count) + 4 > 3 * uint64_t(table.capacity())) {
        std::vector<const index_entry*> old = std::move(table.slots);
        table.slots.assign(old.size() * 2, nullptr);
        table.count = 0;
        for (const index_entry* e : old)
            if (e)
                insert_entry(table, e, folded);
    }
    const uint32_t mask = table.capacity() - 1;
    uint32_t slot = index_name_hash(entry->name_view(), folded) & mask;
    for (uint32_t step = 1; table.slots[slot]; ++step)
        slot = (slot + step) & mask;
    table.slots[slot] = entry;
    ++table.count;
}

const index_entry* find_entry(const index_path_table& table, substring name, bool folded) {
    if (table.slots.empty())
        return nullptr;
    const uint32_t mask = table.capacity() - 1;
    uint32_t slot = index_name_hash(name, folded) & mask;
    for (uint32_t step = 1; const index_entry* entry = table.slots[slot]; ++step) {
        if (entry->name_length == name.length() &&
            (folded ? equal_folded(entry->name_view(), name) : entry->name_view() == name))
            return entry;
        slot = (slot + step) & mask;
    }
    return nullptr;
}

// Git's variable-length offset encoding; false when it runs past `end` or past 9 bytes.
bool read_offset_varint(const uint8_t*& p, const uint8_t* end, uint64_t& value) {
    if (p >= end)
        return false;
    uint8_t byte = *p++;
    value = byte & 0x7f;
    for (int count = 1; byte & 0x80; ++count) {
        if (count == 9 || p >= end)
            return false;
        byte = *p++;
        value = ((value + 1) << 7) + (byte & 0x7f);
    }
    return true;
}

unmerged_side* side_for_stage(unmerged_file& file, uint32_t stage) {
    switch (stage) {
    case 1:
        return &file.base;
    case 2:
        return &file.ours;
    default:
        return &file.theirs;
    }
}

// Looks at the extensions behind the last entry for the two that change what the entries mean.
const char* unsupported_extension(const uint8_t* p, const uint8_t* end) {
    // The file ends with a checksum; each extension is a signature, a size and data.
    while (end - p >= static_cast<ptrdiff_t>(8 + object_id_size)) {
        const uint32_t size = read_be32(p + 4);
        if (std::memcmp(p, "link", 4) == 0)
            return "Split index is not supported";
        if (std::memcmp(p, "sdir", 4) == 0)
            return "Sparse index is not supported";
        if (uint64_t(end - p) - 8 - object_id_size < size)
            break;
        p += 8 + size;
    }
    return nullptr;
}

} // namespace

void read_index_header(const uint8_t* bytes, uint32_t& signature, uint32_t& version) {
    signature = read_be32(bytes);
    version = read_be32(bytes + 4);
}

namespace {

struct copy_step {
    const uint8_t* from;
    uint8_t* to;
    uint64_t size;
};

void run_copy(void* context) {
    auto* step = static_cast<copy_step*>(context);
    std::memcpy(step->to, step->from, static_cast<size_t>(step->size));
}

// The file as a heap copy. A large index comes back mapped, and another program may cut it in
// place while it is read (git renames a new index over it, other tools may not): the copy is
// made under the bus-error guard, and the entries are then read from memory that cannot vanish.
result<mem_region_ptr> copy_of_index(mem_region_ptr read) {
    const uint64_t size = read->size();
    std::unique_ptr<inline_mem_region> copy = inline_mem_region::create(size);
    if (!copy)
        return ::error(error_kind::unspecified, "Memory allocation failed", source_location::here());
    copy_step step{read->data(), copy->mutable_data(), size};
    if (!run_mapped_read(read->data(), read->data() + size, run_copy, &step))
        return ::error(error_kind::io, "Read Failed", source_location::here());
    return mem_region_ptr(std::move(copy));
}

// Git skips the check when the writer left the checksum zero (index.skipHash).
result<void> verify_checksum(const index_file& file) {
    const uint64_t size = static_cast<uint64_t>(file.end - file.begin);
    if (size < header_size + object_id_size)
        return ::error(error_kind::truncated, "Index file smaller than expected", source_location::here());
    const uint8_t* stored = file.end - object_id_size;
    const uint8_t zero[object_id_size] = {};
    if (std::memcmp(stored, zero, object_id_size) == 0)
        return {};
    hash_state state;
    sha1_init(&state);
    sha1_process(&state, file.begin, static_cast<unsigned long>(size - object_id_size));
    uint8_t computed[object_id_size];
    sha1_done(&state, computed);
    if (std::memcmp(computed, stored, object_id_size) != 0)
        return ::error(error_kind::malformed, "Bad index file checksum", source_location::here());
    return {};
}

} // namespace

result<index_file> open_index(file_system& fs, substring git_dir, bool check_sum) {
    std::string path = git_dir.to_string() + "/index";
    auto read = fs.read_file(path, true, read_mode::mappable, size_limit::none);
    if (!read.ok() || !read.value())
        return ::error(error_kind::io, "Unable to map index", source_location::here());
    auto copied = copy_of_index(read.release_value());
    if (!copied.ok())
        return copied.take_error();
    index_file file;
    file.region = copied.release_value();
    file.begin = file.region->data();
    file.end = file.begin + file.region->size();
    if (file.region->size() <= 11)
        return ::error(error_kind::malformed, "Index too small", source_location::here());
    uint32_t signature = 0;
    uint32_t version = 0;
    read_index_header(file.begin, signature, version);
    if (signature != index_signature)
        return ::error(error_kind::malformed, "Invalid index header", source_location::here());
    if (version < 2 || version > 4)
        return ::error(error_kind::unsupported, "Unsupported index version", source_location::here());
    if (check_sum) {
        auto verified = verify_checksum(file);
        if (!verified.ok())
            return verified.take_error();
    }
    return file;
}

namespace {

const uint8_t* decode_entry(const uint8_t* entry, uint64_t remaining, uint32_t version,
                            inline_buffer& previous_name, substring& name, bool& ran_out) {
    // Every failure is the entry running past the bytes, unless it says otherwise.
    if (remaining < 62)
        return nullptr;
    const uint16_t flags = read_be16(entry + 60);
    const uint64_t name_offset = (flags & index_flag_extended) ? 64 : 62;
    if (remaining < name_offset)
        return nullptr;
    const uint8_t* const end = entry + remaining;
    const uint8_t* const name_start = entry + name_offset;
    const uint64_t flag_length = flags & index_flag_name_mask;

    if (version < 4) {
        uint64_t length = flag_length;
        if (length == index_flag_name_mask) {
            const void* nul = std::memchr(name_start, 0, static_cast<size_t>(end - name_start));
            if (!nul)
                return nullptr;
            length = static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - name_start);
        }
        const uint64_t entry_length = (name_offset + length + 8) & ~uint64_t(7);
        if (entry_length > remaining)
            return nullptr;
        name = substring(reinterpret_cast<const char*>(name_start), static_cast<size_t>(length));
        return entry + entry_length;
    }

    const uint8_t* p = name_start;
    uint64_t strip = 0;
    if (!read_offset_varint(p, end, strip)) {
        ran_out = p >= end;
        return nullptr;
    }
    const uint64_t previous_length = previous_name.size();
    if (strip > previous_length) {
        ran_out = false;
        return nullptr;
    }
    const uint64_t kept = previous_length - strip;
    const void* nul = std::memchr(p, 0, static_cast<size_t>(end - p));
    if (!nul)
        return nullptr;
    const uint64_t rest_length = static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - p);
    const uint64_t full_length = flag_length == index_flag_name_mask ? kept + rest_length : flag_length;
    // A length that disagrees with the bytes present would read past the name.
    if (full_length != kept + rest_length) {
        ran_out = false;
        return nullptr;
    }
    previous_name.resize(static_cast<size_t>(kept));
    previous_name.append(p, static_cast<size_t>(rest_length));
    previous_name.terminate();
    name = previous_name.view();
    return static_cast<const uint8_t*>(nul) + 1;
}

} // namespace

const uint8_t* next_index_entry(const uint8_t* entry, uint64_t remaining, uint32_t version,
                                inline_buffer& previous_name, substring& name, bool* cut_short) {
    bool ran_out = true;
    const uint8_t* next = decode_entry(entry, remaining, version, previous_name, name, ran_out);
    if (!next && cut_short)
        *cut_short = ran_out;
    return next;
}

result<void> load_index_entries(const index_file& file, std::vector<unmerged_file>* unmerged,
                                index_table& table) {
    uint32_t signature = 0;
    uint32_t version = 0;
    read_index_header(file.begin, signature, version);
    const uint64_t file_size = static_cast<uint64_t>(file.end - file.begin);
    // The count comes from the file: trust it no further than the bytes that could hold it.
    uint32_t count = read_be32(file.begin + 8);
    const uint64_t most_entries = (file_size - header_size) / smallest_entry;
    const uint32_t sizing_count = static_cast<uint32_t>(std::min<uint64_t>(count, most_entries));

    uint32_t capacity = 256;
    while (capacity < (uint64_t(sizing_count) * 3) / 2)
        capacity *= 2;
    table.by_name.slots.assign(capacity, nullptr);
    table.by_name.count = 0;
    table.by_folded_name.slots.assign(capacity, nullptr);
    table.by_folded_name.count = 0;
    table.arena = memory_arena(arena_block, arena_block);
    table.cached_trees.clear();

    inline_buffer previous_name;
    const uint8_t* entry = file.begin + header_size;
    uint32_t read_count = 0;
    for (; read_count < count; ++read_count) {
        substring name;
        bool cut_short = false;
        const uint8_t* next = next_index_entry(entry, static_cast<uint64_t>(file.end - entry), version,
                                               previous_name, name, &cut_short);
        if (!next) {
            // A table filled from part of the index would show the rest of the files as untracked.
            table.clear();
            if (unmerged)
                unmerged->clear();
            const std::string message = (cut_short ? "Index file cut short: " : "Index entry malformed: ") +
                                        std::to_string(count) + " entries declared, entry " +
                                        std::to_string(read_count + 1) + " unreadable";
            return ::error(cut_short ? error_kind::truncated : error_kind::malformed, message,
                           source_location::here());
        }
        const uint16_t flags = read_be16(entry + 60);
        const uint32_t stage = (flags >> 12) & 3;
        object_id id;
        std::memcpy(id.bytes.data(), entry + 40, object_id_size);
        const uint32_t mode = read_be32(entry + 24);

        if (unmerged && stage != 0) {
            if (unmerged->empty() || substring(unmerged->back().path) != name) {
                unmerged->emplace_back();
                unmerged->back().path = name.to_string();
            }
            unmerged_side* side = side_for_stage(unmerged->back(), stage);
            side->id = id;
            side->mode = mode;
        }

        void* memory = table.arena.allocate_aligned(8, sizeof(index_entry) + name.length());
        auto* record = new (memory) index_entry;
        record->ctime_sec = read_be32(entry);
        record->ctime_nsec = read_be32(entry + 4);
        record->mtime_sec = read_be32(entry + 8);
        record->mtime_nsec = read_be32(entry + 12);
        record->dev = read_be32(entry + 16);
        record->ino = read_be32(entry + 20);
        record->mode = mode;
        record->uid = read_be32(entry + 28);
        record->gid = read_be32(entry + 32);
        record->size = read_be32(entry + 36);
        record->id = id;
        record->flags = flags;
        record->extended_flags = (flags & index_flag_extended) ? read_be16(entry + 62) : 0;
        record->name_length = static_cast<uint32_t>(name.length());
        std::memcpy(reinterpret_cast<char*>(record + 1), name.begin, name.length());

        insert_entry(table.by_name, record, false);
        insert_entry(table.by_folded_name, record, true);
        entry = next;
    }

    if (const char* unsupported = unsupported_extension(entry, file.end)) {
        table.clear();
        if (unmerged)
            unmerged->clear();
        return ::error(error_kind::unsupported, unsupported, source_location::here());
    }
    read_cached_trees(entry, file.end - object_id_size, table.cached_trees);
    return {};
}

const index_entry* index_table::find(substring name) const {
    return find_entry(by_name, name, false);
}

const index_entry* index_table::find_folded(substring name) const {
    return find_entry(by_folded_name, name, true);
}

void index_table::clear() {
    by_name = index_path_table();
    by_folded_name = index_path_table();
    arena.clear();
    cached_trees.clear();
}

std::string unmerged_status(const unmerged_file& file) {
    const bool base = !object_id_is_zero(file.base.id);
    auto letter = [base](const unmerged_side& side) {
        const bool present = !object_id_is_zero(side.id);
        if (base)
            return present ? 'U' : 'D';
        return present ? 'A' : 'U';
    };
    return std::string{letter(file.ours), ' ', letter(file.theirs)};
}

} // namespace ostrel
