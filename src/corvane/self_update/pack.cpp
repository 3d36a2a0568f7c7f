// The "PACK" package format and the bsdiff patch scheme.
#include "corvane/self_update/pack.h"

#include "core/base/log.h"
#include "core/codec/sha256.h"
#include "core/fs/file.h"
#include "core/fs/path.h"

#include <cstring>
#include <limits>

namespace {

// Keeps a package as one byte block: a 12-byte header, the data area, then a table of 128-byte
// entries. pack_builder holds the table last, so new data shifts it up and new entries extend the
// end. Lookups work on raw bytes, taking bounds from table_of and entry_data before reading.
// apply_patch_package joins both sides: each manifest file comes from the local package or from a
// bsdiff run over it, and enters the builder only when its SHA-256 matches. write_package_files
// checks each file again before writing it.
constexpr std::size_t initial_capacity = 32768;
// Offsets and sizes are stored in 32 bits, so the whole package must stay within 4294967295 bytes.
constexpr std::size_t package_limit = std::numeric_limits<std::uint32_t>::max();

// Assembles the value bytewise, so neither alignment nor the host's byte order matters: 50 41 43
// 4B gives 0x4B434150. The caller ensures that four bytes are there.
std::uint32_t read_u32(const char* at) {
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

void write_u32(char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>(v >> (8 * i));
}

// The name fills the rest of the entry (12 + 116 = 128). strnlen keeps a name without a NUL from
// running into the next entry.
std::string_view entry_name(const char* entry) {
    const char* name = entry + 12;
    return {name, strnlen(name, 116)};
}

// The entries of a package whose header and table lie within it; none otherwise.
struct pack_table {
    const char* first = nullptr;
    std::size_t count = 0;
};

// A rejected package gives a null first, while a valid one without entries gives a non-null first
// and count 0; pack_is_valid relies on that difference.
pack_table table_of(std::string_view package) {
    if (package.size() < pack_header_size || read_u32(package.data()) != pack_magic)
        return {};
    // Held in 64 bits so that offset + size cannot wrap. A table of 256 bytes gives 256 / 128 = 2
    // entries.
    const std::uint64_t offset = read_u32(package.data() + 4), size = read_u32(package.data() + 8);
    if (offset + size > package.size() || size % pack_entry_size != 0)
        return {};
    return {package.data() + offset, size / pack_entry_size};
}

std::string digest_of(const char* data, std::size_t size) {
    char hex[65];
    sha256_hex(data, size, hex);
    return std::string(hex, 64);
}

// The entry data, when it lies within the package.
bool entry_data(std::string_view package, const char* entry, const char*& data, std::uint32_t& size) {
    // In 32 bits, offset 0xFFFFFFFF with length 1 would wrap to 0 and pass the check; in 64 bits
    // it is refused.
    const std::uint64_t offset = read_u32(entry), length = read_u32(entry + 4);
    if (offset + length > package.size())
        return false;
    data = package.data() + offset;
    size = static_cast<std::uint32_t>(length);
    return true;
}

// A replaced key moves to the end of the list. A list built only through here holds each key once,
// so the search can stop at its first hit.
void add_or_replace(std::vector<pack_attribute>& list, pack_attribute pair) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->key == pair.key) {
            list.erase(it);
            break;
        }
    }
    list.push_back(std::move(pair));
}

// Length and flags are compared first, so the digest is computed only when both agree. The digests
// are compared as text, so the case of their digits counts.
bool matches(const std::optional<pack_file>& found, const manifest_file& file) {
    return found && found->size == file.len && found->kind == file.flags &&
           digest_of(found->data, found->size) == file.sha;
}

} // namespace

// Doubles the buffer until total fits: 40000 bytes need 65536. Growing may move the buffer, which
// invalidates views from bytes() and pointers into it.
bool pack_builder::reserve(std::size_t total) {
    if (total > package_limit)
        return false;
    std::size_t capacity = buffer_.empty() ? initial_capacity : buffer_.size();
    while (capacity < total)
        capacity *= 2;
    if (capacity != buffer_.size())
        buffer_.resize(capacity);
    // After clear() the buffer still holds the old header and table. Writing a fresh header here
    // resets the table to offset 12 and size 0.
    if (size_ == 0) {
        write_u32(buffer_.data(), pack_magic);
        write_u32(buffer_.data() + 4, pack_header_size);
        write_u32(buffer_.data() + 8, 0);
        size_ = pack_header_size;
    }
    return true;
}

bool pack_builder::insert_data(const void* bytes, std::size_t size, std::uint32_t& offset) {
    // An empty builder has no header yet, but reserve is about to write one, so its 12 bytes are
    // counted already. Testing size first keeps the sum from wrapping, and the extra entry's room
    // lets add_file append without another reserve.
    const std::size_t base = size_ == 0 ? pack_header_size : size_;
    if (size > package_limit || !reserve(base + size + pack_entry_size))
        return false;
    offset = read_u32(buffer_.data() + 4);
    const std::uint32_t table_size = read_u32(buffer_.data() + 8);
    // The table must move before the data is copied over its old place, and the two ranges may
    // overlap, hence memmove. With offset 12, a 128-byte table and 100 new bytes, the table goes
    // to 112 and the data fills 12 to 111.
    std::memmove(buffer_.data() + offset + size, buffer_.data() + offset, table_size);
    if (size)
        std::memcpy(buffer_.data() + offset, bytes, size);
    write_u32(buffer_.data() + 4, static_cast<std::uint32_t>(offset + size));
    size_ += size;
    return true;
}

// Writes at the package's end, which is also the table's end. The caller must have reserved the
// entry's room and limited the name to 115 bytes, so that the zero fill leaves at least one ending
// NUL.
void pack_builder::append_entry(std::uint32_t offset, std::uint32_t size, std::uint32_t kind,
                                std::string_view name) {
    char* entry = buffer_.data() + size_;
    std::memset(entry, 0, pack_entry_size);
    write_u32(entry, offset);
    write_u32(entry + 4, size);
    write_u32(entry + 8, kind);
    std::memcpy(entry + 12, name.data(), name.size());
    write_u32(buffer_.data() + 8, read_u32(buffer_.data() + 8) + pack_entry_size);
    size_ += pack_entry_size;
}

bool pack_builder::add_file(std::string_view name, const void* bytes, std::size_t size, std::uint32_t kind) {
    std::uint32_t offset = 0;
    // The name is tested before insert_data runs, so a refused name leaves the package untouched.
    if (name.size() > pack_name_limit || !insert_data(bytes, size, offset))
        return false;
    append_entry(offset, static_cast<std::uint32_t>(size), kind, name);
    return true;
}

bool pack_builder::add_attributes(std::string_view name, const std::vector<pack_attribute>& pairs) {
    if (name.size() > pack_name_limit)
        return false;
    // A record is the key's length with its NUL, the value's length, the key, a NUL and the value.
    // Key "a" with value "xy" takes 8 + 2 + 2 = 12 bytes.
    std::string records;
    for (const pack_attribute& pair : pairs) {
        char lengths[8];
        write_u32(lengths, static_cast<std::uint32_t>(pair.key.size() + 1));
        write_u32(lengths + 4, static_cast<std::uint32_t>(pair.value.size()));
        records.append(lengths, 8);
        records.append(pair.key);
        records.push_back('\0');
        records.append(pair.value);
    }
    std::uint32_t offset = 0;
    // insert_data leaves room for a single entry, so the entries of all pairs are reserved before
    // append_entry writes them. Growth does not change offset, which counts from the package's
    // start.
    if (!insert_data(records.data(), records.size(), offset) ||
        !reserve(size_ + pairs.size() * pack_entry_size))
        return false;
    // Walks the records in the order they were joined, so each entry's offset is the previous one
    // plus that record's length.
    for (const pack_attribute& pair : pairs) {
        const std::size_t length = 8 + pair.key.size() + 1 + pair.value.size();
        append_entry(offset, static_cast<std::uint32_t>(length), pack_kind_attribute, name);
        offset += static_cast<std::uint32_t>(length);
    }
    return true;
}

// The first matching entry decides: if its data lies outside the package the result is empty, even
// when a later entry has the same name. The returned pointer refers into package, which must
// outlive it.
std::optional<pack_file> pack_find_file(std::string_view package, std::string_view name) {
    const pack_table table = table_of(package);
    for (std::size_t i = 0; i < table.count; ++i) {
        const char* entry = table.first + i * pack_entry_size;
        const std::uint32_t kind = read_u32(entry + 8);
        if (kind & pack_kind_attribute || entry_name(entry) != name)
            continue;
        const char* data = nullptr;
        std::uint32_t size = 0;
        if (!entry_data(package, entry, data, size))
            return std::nullopt;
        return pack_file{data, size, kind};
    }
    return std::nullopt;
}

// The list is not cleared first, so calls for several packages can be chained and the last one
// wins. The result also counts pairs that were there before the call.
bool pack_collect_attributes(std::string_view package, std::string_view name,
                             std::vector<pack_attribute>& list) {
    const pack_table table = table_of(package);
    for (std::size_t i = 0; i < table.count; ++i) {
        const char* entry = table.first + i * pack_entry_size;
        const char* data = nullptr;
        std::uint32_t size = 0;
        // The kind must equal 4 exactly, whereas pack_find_file skips every kind containing that
        // bit. An entry of kind 5 is therefore neither an attribute nor a file.
        if (read_u32(entry + 8) != pack_kind_attribute || entry_name(entry) != name ||
            !entry_data(package, entry, data, size) || size < 8)
            continue;
        // The lengths come from the package before anything vouches for it: they must fit the entry.
        const std::uint64_t key_length = read_u32(data), value_size = read_u32(data + 4);
        // The key length includes its NUL, so 0 is malformed. Lengths 2 and 2 need 8 + 2 + 2 = 12
        // bytes, and the 64-bit sum cannot wrap.
        if (key_length == 0 || 8 + key_length + value_size > size)
            continue;
        // The key text ends at its first NUL, but the value starts after the full stored key
        // length.
        const char* key = data + 8;
        add_or_replace(
            list, {std::string(key, strnlen(key, key_length)), std::string(key + key_length, value_size)});
    }
    return !list.empty();
}

// An empty table passes. Only bounds are tested here, for attribute entries too; digests are left
// to verify_package_files.
bool pack_is_valid(std::string_view package) {
    const pack_table table = table_of(package);
    if (!table.first)
        return false;
    for (std::size_t i = 0; i < table.count; ++i) {
        const char* data = nullptr;
        std::uint32_t size = 0;
        if (!entry_data(package, table.first + i * pack_entry_size, data, size))
            return false;
    }
    return true;
}

// Table order matters, since names and digests are joined as they come. Attributes do not change
// the identity, and file entries whose data is out of bounds are left out.
std::string local_package_identity(std::string_view package) {
    std::string text;
    const pack_table table = table_of(package);
    for (std::size_t i = 0; i < table.count; ++i) {
        const char* entry = table.first + i * pack_entry_size;
        const char* data = nullptr;
        std::uint32_t size = 0;
        if (read_u32(entry + 8) & pack_kind_attribute || !entry_data(package, entry, data, size))
            continue;
        text += entry_name(entry);
        text += digest_of(data, size);
    }
    return digest_of(text.data(), text.size());
}

bool bsdiff_stream::read(std::int64_t n, char* out) {
    // Comparing with what is left avoids adding to position_, which therefore never passes the end
    // of bytes_.
    if (n < 0 || static_cast<std::uint64_t>(n) > bytes_.size() - position_)
        return false;
    if (n)
        std::memcpy(out, bytes_.data() + position_, static_cast<std::size_t>(n));
    position_ += static_cast<std::size_t>(n);
    return true;
}

namespace {

// Sign and magnitude, little-endian, the sign in the top bit of the last byte.
std::int64_t read_offset(const unsigned char* b) {
    // The last byte loses its sign bit before it joins the magnitude, which thus stays below 2^63
    // and can be negated. Bytes 05, six zeros and 80 read as -5.
    std::uint64_t magnitude = 0;
    for (int i = 7; i >= 0; --i)
        magnitude = magnitude << 8 | (i == 7 ? b[i] & 0x7f : b[i]);
    const auto v = static_cast<std::int64_t>(magnitude);
    return b[7] & 0x80 ? -v : v;
}

} // namespace

// Each round reads 24 control bytes (x, y, z), then x bytes to add to the old data, then y bytes
// taken as they are, and finally moves the old position by z. A round with x and y both 0 still
// uses up 24 bytes, so the loop cannot run forever.
int apply_bsdiff_patch(const char* old_bytes, std::int64_t old_size, char* new_bytes, std::int64_t new_size,
                       bsdiff_stream& stream) {
    if (new_size < 1)
        return 0;
    std::int64_t old_pos = 0, new_pos = 0;
    while (new_pos < new_size) {
        unsigned char control[24];
        if (!stream.read(24, reinterpret_cast<char*>(control)))
            return -1;
        const std::int64_t x = read_offset(control), y = read_offset(control + 8),
                           z = read_offset(control + 16);
        // Positions are checked before they are used, so no sum can overflow.
        std::int64_t end = 0;
        if (x < 0 || __builtin_add_overflow(new_pos, x, &end) || end > new_size)
            return -1;
        if (!stream.read(x, new_bytes + new_pos))
            return -1;
        // Only the bytes with an old counterpart (0 <= old_pos + i < old_size) are added to.
        const std::int64_t from = old_pos >= 0 ? 0 : x + old_pos > 0 ? -old_pos : x;
        // With old_pos -3 and x 5, the start is 3, the first index that reaches old byte 0. Sums
        // wrap modulo 256 (0xFF + 0x02 gives 0x01), and bytes without an old counterpart stay as
        // read.
        for (std::int64_t i = from; old_pos < old_size && i < x && old_pos + i < old_size; ++i)
            new_bytes[new_pos + i] = static_cast<char>(static_cast<unsigned char>(new_bytes[new_pos + i]) +
                                                       static_cast<unsigned char>(old_bytes[old_pos + i]));
        new_pos = end;
        if (__builtin_add_overflow(old_pos, x, &old_pos))
            return -1;
        if (y < 0 || __builtin_add_overflow(new_pos, y, &end) || end > new_size)
            return -1;
        if (!stream.read(y, new_bytes + new_pos))
            return -1;
        new_pos = end;
        // z may be negative, and old_pos may land outside the old data; the next round's bounds
        // handle that.
        if (__builtin_add_overflow(old_pos, z, &old_pos))
            return -1;
    }
    return 0;
}

// local and patch must not point into out, whose buffer moves as it grows. Any failure clears out
// entirely.
bool apply_patch_package(const std::vector<manifest_file>& files, std::string_view local,
                         std::string_view patch, pack_builder& out) {
    for (const manifest_file& file : files) {
        std::vector<pack_attribute> attributes;
        pack_collect_attributes(local, file.name, attributes);
        // Collected after the local ones, so the patch's value wins for a key present in both.
        pack_collect_attributes(patch, file.name, attributes);
        const std::optional<pack_file> kept = pack_find_file(local, file.name);
        // The local kind is not compared, because the new entry takes its flags from the manifest.
        if (kept && kept->size == file.len && digest_of(kept->data, kept->size) == file.sha) {
            if (!out.add_file(file.name, kept->data, kept->size, file.flags) ||
                !out.add_attributes(file.name, attributes)) {
                out.clear();
                return false;
            }
            continue;
        }
        const std::optional<pack_file> patched = pack_find_file(patch, file.name);
        if (!patched) {
            out.clear();
            log_stream() << "unable to extract " << file.name;
            return false;
        }
        // The manifest fixes the output length. Without a local copy the old size is 0, so the
        // patch's bytes are not added to anything.
        std::string made(file.len, '\0');
        bsdiff_stream stream(std::string_view(patched->data, patched->size));
        // The digest decides, not the patch's own verdict.
        apply_bsdiff_patch(kept ? kept->data : nullptr, kept ? kept->size : 0, made.data(),
                           static_cast<std::int64_t>(made.size()), stream);
        if (digest_of(made.data(), made.size()) != file.sha) {
            out.clear();
            log_stream() << "post-patch hash mismatch";
            return false;
        }
        if (!out.add_file(file.name, made.data(), made.size(), file.flags) ||
            !out.add_attributes(file.name, attributes)) {
            out.clear();
            return false;
        }
    }
    return true;
}

// Entries the list does not name are ignored, and an empty list passes.
bool verify_package_files(const std::vector<manifest_file>& files, std::string_view package) {
    for (const manifest_file& file : files) {
        if (!matches(pack_find_file(package, file.name), file))
            return false;
    }
    return true;
}

bool write_package_files(const std::vector<manifest_file>& files, std::string_view package,
                         const std::string& folder) {
    if (folder.empty() || folder[0] != '/')
        return false;
    for (const manifest_file& file : files) {
        const std::optional<pack_file> found = pack_find_file(package, file.name);
        // The name is checked before it is joined to the folder, and the content before it is
        // written. A failure stops the loop, but files written earlier stay.
        if (!manifest_name_is_safe(file.name) || !matches(found, file))
            return false;
        const std::string path = folder + "/" + file.name;
        create_directories(std::string(path_directory(path).view()));
        if (!(file.flags & manifest_flag_not_written) &&
            !write_file(path.c_str(), found->data, found->size, 0))
            return false;
    }
    return true;
}
