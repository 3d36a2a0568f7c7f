// The index reader: header checks, entry decoding for versions 2 to 4, and the path tables.
#include "ostrel/index/index.h"

#include "core/text/inline_buffer.h"
#include "ostrel/io/pack_read_guard.h"
#include "ostrel/io/posix_file_system.h"

#include <cstring>
#include <new>
#include <tomcrypt.h>

namespace ostrel {

namespace {

// Turns a git index file into hash tables of entries that can be looked up by path, exactly or
// ignoring case. A caller opens the file first, which settles size, signature and version, and
// then loads it. Loading sizes the tables, walks the entries in one guarded pass that copies each
// into the table's arena, and afterwards works only on those copies to group conflicts and read
// the cached trees. The pass and the code after it share one state struct, and a load that fails
// leaves the table empty.
constexpr uint32_t index_signature = 0x44495243; // "DIRC"
constexpr uint64_t header_size = 12;
// The smallest entry: the fixed fields and a NUL (versions 2 and 3 pad it to 64 bytes).
constexpr uint64_t smallest_entry = 63;
constexpr size_t arena_block = 65536;

// Assembled byte by byte, so `p` needs no alignment; the caller must have checked that four bytes
// are there.
uint32_t index_be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint16_t index_be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

} // namespace

// The continued form carries nothing but the hash, so a name may be hashed in pieces: "src/" first
// and then "a.c" gives the same value as "src/a.c" at once.
uint32_t index_name_hash(substring name, bool folded) {
    return index_name_hash_continued(0x811c9dc5u, name, folded);
}

uint32_t index_name_hash_continued(uint32_t hash, substring name, bool folded) {
    for (const char* p = name.begin; p < name.end; ++p) {
        // Bytes are widened as signed chars, so 0x80-0xFF contribute 0xFFFFFF80-0xFFFFFFFF.
        uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        // Setting this bit sends 'A' (0x41) and 'a' (0x61) to the same value. It also merges some
        // pairs that are not letters, such as '[' and '{', which costs only a collision because a
        // lookup still compares the names.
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
    // Doubles the table before it would pass three quarters full: 256 slots take 192 entries, and
    // the next one makes it 512. The records stay where they are and only pointers are placed
    // again, with the same `folded` as before, since the slot depends on it. The table must
    // already have slots, because doubling none gives none.
    if (4 * uint64_t(table.count) + 4 > 3 * uint64_t(table.capacity())) {
        std::vector<const index_entry*> old = std::move(table.slots);
        table.slots.assign(old.size() * 2, nullptr);
        table.count = 0;
        for (const index_entry* e : old)
            if (e)
                insert_entry(table, e, folded);
    }
    // The mask works as a remainder only because the capacity is a power of two, which the
    // starting size and the doubling keep.
    const uint32_t mask = table.capacity() - 1;
    uint32_t slot = index_name_hash(entry->name_view(), folded) & mask;
    // The step grows by one each time, so from slot 10 the probe goes to 11, 13 and 16. With a
    // power-of-two capacity this reaches every slot, and the load limit keeps one free, so the
    // loop ends. Equal names are not merged: each stage of an unmerged path takes its own slot.
    for (uint32_t step = 1; table.slots[slot]; ++step)
        slot = (slot + step) & mask;
    table.slots[slot] = entry;
    ++table.count;
}

const index_entry* find_entry(const index_path_table& table, substring name, bool folded) {
    // A table built without folded names has no slots here; the mask below would then be all ones
    // and index past the vector.
    if (table.slots.empty())
        return nullptr;
    const uint32_t mask = table.capacity() - 1;
    uint32_t slot = index_name_hash(name, folded) & mask;
    // The probe must follow the same steps as the insertion. An empty slot proves the name absent,
    // because entries are never removed one at a time.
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
        // Nine bytes carry at most 63 bits, so `value` cannot overflow. On running out of bytes
        // `p` is left at `end`, which the caller uses to tell a short file from an overlong
        // number.
        if (count == 9 || p >= end)
            return false;
        byte = *p++;
        // The added one keeps longer encodings from repeating shorter ones: 0x80 0x00 gives 128,
        // not 0, and 0x81 0x05 gives (1 + 1) * 128 + 5 = 261.
        value = ((value + 1) << 7) + (byte & 0x7f);
    }
    return true;
}

// Stage 0 would fall into `theirs`, so only the records gathered as conflicted may be passed here.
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
        // The loop condition guarantees these eight bytes and the checksum behind them, so the
        // subtraction in the size test below cannot wrap.
        const uint32_t size = index_be32(p + 4);
        if (std::memcmp(p, "link", 4) == 0)
            return "Split index is not supported";
        if (std::memcmp(p, "sdir", 4) == 0)
            return "Sparse index is not supported";
        // An extension that claims more than is left ends the search without an error. The
        // signatures are compared before this, so a split or sparse index is reported even when
        // its size is wrong.
        if (uint64_t(end - p) - 8 - object_id_size < size)
            break;
        p += 8 + size;
    }
    return nullptr;
}

} // namespace

// Reads eight bytes without a length check; the callers here pass a header already copied out of
// the file.
void read_index_header(const uint8_t* bytes, uint32_t& signature, uint32_t& version) {
    signature = index_be32(bytes);
    version = index_be32(bytes + 4);
}

namespace {

// The file as the file system hands it out: a large index comes back mapped, and another program
// may cut it in place while it is read (git renames a new index over it, other tools may not).
// Every read of the file's bytes runs under the bus-error guard, which turns a cut into "Read
// Failed"; what the reader keeps is copied out of the file.
::error read_failed() {
    return ::error(error_kind::io, "Read Failed", source_location::here());
}

// The guarded function takes a bare pointer and returns nothing, so its input and its answer both
// travel in this struct.
struct checksum_step {
    const index_file* file = nullptr;
    bool matches = false;
};

void run_checksum(void* context) {
    auto* step = static_cast<checksum_step*>(context);
    const index_file& file = *step->file;
    const uint64_t size = static_cast<uint64_t>(file.end - file.begin);
    const uint8_t* stored = file.end - object_id_size;
    const uint8_t zero[object_id_size] = {};
    if (std::memcmp(stored, zero, object_id_size) == 0) {
        step->matches = true;
        return;
    }
    hash_state state;
    sha1_init(&state);
    // The checksum covers everything before itself, header included.
    sha1_process(&state, file.begin, static_cast<unsigned long>(size - object_id_size));
    uint8_t computed[object_id_size];
    sha1_done(&state, computed);
    step->matches = std::memcmp(computed, stored, object_id_size) == 0;
}

// Git skips the check when the writer left the checksum zero (index.skipHash).
result<void> verify_checksum(const index_file& file) {
    // Without room for a header and a checksum, the length hashed in the step could wrap below
    // zero.
    if (static_cast<uint64_t>(file.end - file.begin) < header_size + object_id_size)
        return ::error(error_kind::truncated, "Index file smaller than expected", source_location::here());
    checksum_step step;
    step.file = &file;
    // `matches` means something only when the guard reports a complete read, so that is tested
    // first.
    if (!run_mapped_read(file.begin, file.end, run_checksum, &step))
        return read_failed();
    if (!step.matches)
        return ::error(error_kind::malformed, "Bad index file checksum", source_location::here());
    return {};
}

struct header_step {
    const uint8_t* from;
    uint8_t bytes[header_size];
};

void run_header_copy(void* context) {
    auto* step = static_cast<header_step*>(context);
    std::memcpy(step->bytes, step->from, header_size);
}

} // namespace

result<index_file> open_index(file_system& fs, substring git_dir, bool check_sum) {
    std::string path = git_dir.to_string() + "/index";
    auto read = fs.read_file(path, true, read_mode::mappable, size_limit::none);
    if (!read.ok() || !read.value())
        return ::error(error_kind::io, "Unable to map index", source_location::here());
    index_file file;
    // `begin` and `end` point into the region, so they hold only as long as the region does.
    file.region = read.release_value();
    file.begin = file.region->data();
    file.end = file.begin + file.region->size();
    // The header copy below takes twelve bytes unconditionally, and loading subtracts the header
    // size from the file size; both rely on this test.
    if (file.region->size() <= 11)
        return ::error(error_kind::malformed, "Index too small", source_location::here());
    header_step header{file.begin, {}};
    if (!run_mapped_read(file.begin, file.end, run_header_copy, &header))
        return read_failed();
    uint32_t signature = 0;
    uint32_t version = 0;
    read_index_header(header.bytes, signature, version);
    if (signature != index_signature)
        return ::error(error_kind::malformed, "Invalid index header", source_location::here());
    if (version < 2 || version > 4)
        return ::error(error_kind::unsupported, "Unsupported index version", source_location::here());
    // Left until last because it reads the whole file, while the tests above need only the header.
    if (check_sum) {
        auto verified = verify_checksum(file);
        if (!verified.ok())
            return verified.take_error();
    }
    return file;
}

namespace {

// Returns the start of the following entry, or null. `ran_out` must come in true and is cleared
// where the bytes are present but wrong. For versions 2 and 3 `name` points into the file; for
// version 4 it points into `previous_name` and holds until the next call.
const uint8_t* decode_entry(const uint8_t* entry, uint64_t remaining, uint32_t version,
                            inline_buffer& previous_name, substring& name, bool& ran_out) {
    // Every failure is the entry running past the bytes, unless it says otherwise.
    if (remaining < 62)
        return nullptr;
    const uint16_t flags = index_be16(entry + 60);
    // The fixed part is 40 bytes of numbers, a 20-byte id and 2 bytes of flags; the extended flag
    // adds 2 more bytes before the name.
    const uint64_t name_offset = (flags & index_flag_extended) ? 64 : 62;
    if (remaining < name_offset)
        return nullptr;
    const uint8_t* const end = entry + remaining;
    const uint8_t* const name_start = entry + name_offset;
    const uint64_t flag_length = flags & index_flag_name_mask;

    if (version < 4) {
        uint64_t length = flag_length;
        // A length field with all its bits set means the name was too long for it, so the end is
        // found by the NUL instead.
        if (length == index_flag_name_mask) {
            const void* nul = std::memchr(name_start, 0, static_cast<size_t>(end - name_start));
            if (!nul)
                return nullptr;
            length = static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - name_start);
        }
        // Pads with one to eight NULs to a multiple of 8: a 1-byte name at offset 62 gives 64, a
        // 2-byte name gives 72. As at least one byte follows the name, the test below also keeps
        // the name itself inside the file.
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
    // Version 4 stores how many bytes to drop from the end of the previous name and what to add.
    // After "src/a.cpp", dropping 5 and adding "b.h" gives "src/b.h". The first entry has no
    // previous name, so it can drop nothing.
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
    // Changed only once every check has passed. The next entry builds on this name, so entries
    // must be decoded in file order with the same buffer, starting from an empty one.
    previous_name.resize(static_cast<size_t>(kept));
    previous_name.append(p, static_cast<size_t>(rest_length));
    previous_name.terminate();
    name = previous_name.view();
    // Version 4 has no padding; the next entry starts right behind the NUL.
    return static_cast<const uint8_t*>(nul) + 1;
}

} // namespace

const uint8_t* next_index_entry(const uint8_t* entry, uint64_t remaining, uint32_t version,
                                inline_buffer& previous_name, substring& name, bool* cut_short) {
    bool ran_out = true;
    const uint8_t* next = decode_entry(entry, remaining, version, previous_name, name, ran_out);
    // Written only on failure, so a caller must look at it only after a null return.
    if (!next && cut_short)
        *cut_short = ran_out;
    return next;
}

namespace {

// The state of the guarded pass over the entries. The pass may be abandoned at any read of the
// file, so everything that owns memory lives here, with the caller.
struct entry_pass {
    const index_file* file = nullptr;
    uint32_t version = 0;
    uint32_t count = 0;
    bool with_folded_names = false;
    bool want_conflicts = false;
    index_table* table = nullptr;
    inline_buffer previous_name;
    // Records of stages 1 to 3, in the file's order.
    std::vector<const index_entry*> conflicted;
    const uint8_t* entry = nullptr; // the next entry to read
    uint32_t read_count = 0;
    // Set when an entry could not be decoded; a pass abandoned by the guard leaves it false and is
    // known by the guard's own result.
    bool failed = false;
    bool cut_short = false;
    // The extensions, copied when the entries were all read.
    std::string extensions;
    const char* unsupported = nullptr;
};

void read_entries(void* context) {
    auto* pass = static_cast<entry_pass*>(context);
    index_table& table = *pass->table;
    const uint8_t* const end = pass->file->end;
    for (; pass->read_count < pass->count; ++pass->read_count) {
        const uint8_t* const entry = pass->entry;
        substring name;
        const uint8_t* next = next_index_entry(entry, static_cast<uint64_t>(end - entry), pass->version,
                                               pass->previous_name, name, &pass->cut_short);
        if (!next) {
            pass->failed = true;
            return;
        }
        const uint16_t flags = index_be16(entry + 60);
        // One allocation holds the record and its name directly behind it. No NUL is added, so the
        // name ends only by `name_length`.
        void* memory = table.arena.allocate_aligned(8, sizeof(index_entry) + name.length());
        auto* record = new (memory) index_entry;
        record->ctime_sec = index_be32(entry);
        record->ctime_nsec = index_be32(entry + 4);
        record->mtime_sec = index_be32(entry + 8);
        record->mtime_nsec = index_be32(entry + 12);
        record->dev = index_be32(entry + 16);
        record->ino = index_be32(entry + 20);
        record->mode = index_be32(entry + 24);
        record->uid = index_be32(entry + 28);
        record->gid = index_be32(entry + 32);
        record->size = index_be32(entry + 36);
        std::memcpy(record->id.bytes.data(), entry + 40, object_id_size);
        record->flags = flags;
        // Without the extended flag, offset 62 is already the first byte of the name.
        record->extended_flags = (flags & index_flag_extended) ? index_be16(entry + 62) : 0;
        record->name_length = static_cast<uint32_t>(name.length());
        std::memcpy(reinterpret_cast<char*>(record + 1), name.begin, name.length());

        // Conflicted records are also put in the tables below, so a lookup by path can return one
        // with a stage other than 0.
        if (pass->want_conflicts && record->stage() != 0)
            pass->conflicted.push_back(record);
        insert_entry(table.by_name, record, false);
        if (pass->with_folded_names)
            insert_entry(table.by_folded_name, record, true);
        // Moves on only after the entry is fully stored, so after the loop this points just behind
        // the last entry, where the extensions begin.
        pass->entry = next;
    }
    // Behind the last entry: the extensions and the checksum.
    pass->unsupported = unsupported_extension(pass->entry, end);
    const uint8_t* extensions_end = end - object_id_size;
    if (!pass->unsupported && pass->entry < extensions_end) {
        // Sized first: only the copy itself touches the file.
        pass->extensions.resize(static_cast<size_t>(extensions_end - pass->entry));
        std::memcpy(pass->extensions.data(), pass->entry, pass->extensions.size());
    }
}

// Stage records of one path follow one another; each path becomes one record.
void collect_conflicts(const std::vector<const index_entry*>& conflicted,
                       std::vector<unmerged_file>& unmerged) {
    for (const index_entry* record : conflicted) {
        const substring name = record->name_view();
        // Compares with the last group only, which is enough because stages of one path are
        // adjacent. Records of stages 1 and 3 for one path give one file with `base` and `theirs`
        // set and `ours` left as it was created.
        if (unmerged.empty() || substring(unmerged.back().path) != name) {
            unmerged.emplace_back();
            unmerged.back().path = name.to_string();
        }
        unmerged_side* side = side_for_stage(unmerged.back(), record->stage());
        side->id = record->id;
        side->mode = record->mode;
    }
}

void prepare_table(index_table& table, uint32_t sizing_count, bool with_folded_names) {
    uint32_t capacity = 256;
    // Leaves the table at most two thirds full, so the expected entries go in without a rehash:
    // 1000 entries ask for 1500 slots and get 2048.
    while (capacity < (uint64_t(sizing_count) * 3) / 2)
        capacity *= 2;
    table.by_name.slots.assign(capacity, nullptr);
    table.by_name.count = 0;
    table.by_folded_name = index_path_table();
    if (with_folded_names)
        table.by_folded_name.slots.assign(capacity, nullptr);
    table.folded_names = with_folded_names;
    table.arena = memory_arena(arena_block, arena_block);
    table.cached_trees.clear();
}

// A table filled from part of the index would show the rest of the files as untracked.
void drop_entries(index_table& table, std::vector<unmerged_file>* unmerged) {
    table.clear();
    if (unmerged)
        unmerged->clear();
}

result<void> fill_table(entry_pass& pass, bool read_whole, std::vector<unmerged_file>* unmerged) {
    index_table& table = *pass.table;
    // The order matters: after an abandoned read the other fields describe a half-finished pass,
    // so they are not consulted. The conflicts and cached trees are filled in only when no failure
    // is left.
    if (!read_whole) {
        drop_entries(table, unmerged);
        return read_failed();
    }
    if (pass.failed) {
        drop_entries(table, unmerged);
        // `read_count` counts the entries finished, so with 41 read out of 100 the message names
        // entry 42.
        const std::string message = (pass.cut_short ? "Index file cut short: " : "Index entry malformed: ") +
                                    std::to_string(pass.count) + " entries declared, entry " +
                                    std::to_string(pass.read_count + 1) + " unreadable";
        return ::error(pass.cut_short ? error_kind::truncated : error_kind::malformed, message,
                       source_location::here());
    }
    if (pass.unsupported) {
        drop_entries(table, unmerged);
        return ::error(error_kind::unsupported, pass.unsupported, source_location::here());
    }
    if (unmerged)
        collect_conflicts(pass.conflicted, *unmerged);
    const auto* extensions = reinterpret_cast<const uint8_t*>(pass.extensions.data());
    // Runs outside the guard because it reads the copied bytes. With no extensions the range is
    // empty and the cached trees are just cleared.
    read_cached_trees(extensions, extensions + pass.extensions.size(), table.cached_trees);
    return {};
}

void start_pass(const index_file& file, std::vector<unmerged_file>* unmerged, index_table& table,
                bool with_folded_names, const uint8_t header[header_size], entry_pass& pass) {
    uint32_t signature = 0;
    read_index_header(header, signature, pass.version);
    const uint64_t file_size = static_cast<uint64_t>(file.end - file.begin);
    // The count comes from the file: trust it no further than the bytes that could hold it.
    pass.count = index_be32(header + 8);
    // A 6312-byte file has room for at most (6312 - 12) / 63 = 100 entries, so a header claiming
    // billions still reserves slots for 100. `pass.count` keeps the declared number, and the pass
    // then fails where the bytes run out.
    const uint64_t most_entries = (file_size - header_size) / smallest_entry;
    prepare_table(table, static_cast<uint32_t>(std::min<uint64_t>(pass.count, most_entries)),
                  with_folded_names);
    pass.with_folded_names = with_folded_names;
    pass.want_conflicts = unmerged != nullptr;
    pass.entry = file.begin + header_size;
}

} // namespace

// Expects a file that `open_index` accepted, as size, signature and version are not tested again.
// Conflicts are appended to `unmerged`, and records from an earlier load into the same table must
// no longer be used.
result<void> load_index_entries(const index_file& file, std::vector<unmerged_file>* unmerged,
                                index_table& table, bool with_folded_names) {
    header_step header{file.begin, {}};
    entry_pass pass;
    pass.file = &file;
    pass.table = &table;
    if (!run_mapped_read(file.begin, file.end, run_header_copy, &header)) {
        drop_entries(table, unmerged);
        return read_failed();
    }
    start_pass(file, unmerged, table, with_folded_names, header.bytes, pass);
    const bool read_whole = run_mapped_read(file.begin, file.end, read_entries, &pass);
    return fill_table(pass, read_whole, unmerged);
}

const index_entry* index_table::find(substring name) const {
    return find_entry(by_name, name, false);
}

// Finds nothing when the table was loaded without folded names.
const index_entry* index_table::find_folded(substring name) const {
    return find_entry(by_folded_name, name, true);
}

// The slots point into the arena, so they go first; pointers returned by earlier lookups end here
// too.
void index_table::clear() {
    by_name = index_path_table();
    by_folded_name = index_path_table();
    folded_names = false;
    arena.clear();
    cached_trees.clear();
}

// Gives ours, a space and theirs. With a base, a side still present is 'U' and a missing one 'D',
// so a file deleted only by them is "U D". Without a base, a present side is 'A' and a missing one
// 'U', so a file added by both is "A A".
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
