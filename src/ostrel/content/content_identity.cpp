// The id a working file would get if it were added to the index now, and the cache that spares
// reading an unchanged file twice.
#include "ostrel/content/content_identity.h"

#include "core/concurrency/clock.h"
#include "core/text/code_page.h"
#include "core/text/gb18030.h"
#include "core/text/inline_buffer.h"
#include "ostrel/attributes/attribute_store.h"
#include "ostrel/content/filter.h"
#include "ostrel/content/text_stats.h"
#include "ostrel/io/pack_read_guard.h"
#include "ostrel/objects/object_hash.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <tomcrypt.h>

namespace ostrel {

namespace {

bool same_stat(const file_stat& a, const file_stat& b) {
    return a.size == b.size && a.mtime == b.mtime && a.ctime == b.ctime && a.inode == b.inode &&
           a.device == b.device && a.kind == b.kind;
}

bool entry_still_valid(const content_cache_entry& entry, const file_stat& stat, const object_id& index_id,
                       substring filter, character_encoding working_tree_encoding,
                       uint8_t newline_normalisation) {
    return same_stat(entry.stat, stat) && entry.index_id == index_id && substring(entry.filter) == filter &&
           entry.working_tree_encoding == working_tree_encoding &&
           entry.newline_normalisation == newline_normalisation;
}

bool starts_with(substring data, uint8_t first, uint8_t second) {
    return data.length() >= 2 && static_cast<uint8_t>(data.begin[0]) == first &&
           static_cast<uint8_t>(data.begin[1]) == second;
}

bool has_byte_order_mark(substring data) {
    return starts_with(data, 0xFF, 0xFE) || starts_with(data, 0xFE, 0xFF);
}

// iconv stops at a text that ends inside a character: an odd byte or a high surrogate.
bool utf16_ends_whole(substring data, bool big_endian) {
    const size_t length = data.length();
    if (length % 2 != 0)
        return false;
    if (length == 0)
        return true;
    const auto high = static_cast<uint8_t>(data.begin[length - (big_endian ? 2 : 1)]);
    return high < 0xD8 || high > 0xDB;
}

// Bytes the code page has no character for, where git's converter gives up. Windows 1252 leaves
// five bytes undefined that our table maps to the C1 controls of the same value.
bool code_page_decodes_every_byte(substring data, character_encoding encoding) {
    const code_page_table& table = *code_page_table_for(encoding);
    for (const char* p = data.begin; p < data.end; ++p) {
        const auto byte = static_cast<uint8_t>(*p);
        if (byte != 0 && code_page_decode_byte(table, byte) == 0)
            return false;
        if (encoding == encoding_windows_1252 &&
            (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D))
            return false;
    }
    return true;
}

bool gb18030_ends_whole(substring data) {
    uint32_t state = 0;
    uint32_t value = 0;
    for (const char* p = data.begin; p < data.end; ++p) {
        state = gb18030_decode_step(state, value, static_cast<uint8_t>(*p));
        if (state == 4)
            return false;
    }
    return state == 0;
}

// The encoding to convert the data from as git does, or encoding_undefined where git keeps the
// bytes as they are: it refuses UTF-16 without a byte-order mark where the name requires one and
// with one where the name fixes the byte order, names its converter does not know, and input that
// does not decode completely (a refused file is hashed unconverted, so it must be here too).
character_encoding conversion_for(substring data, character_encoding encoding) {
    if (code_page_table_for(encoding))
        return code_page_decodes_every_byte(data, encoding) ? encoding : encoding_undefined;
    switch (encoding) {
    case encoding_gb18030:
        return gb18030_ends_whole(data) ? encoding : encoding_undefined;
    case encoding_utf16_be:
    case encoding_utf16_le:
        if (has_byte_order_mark(data) || !utf16_ends_whole(data, encoding == encoding_utf16_be))
            return encoding_undefined;
        return encoding;
    case encoding_utf16_le_with_bom: {
        // "UTF-16" and its "-BOM" names: the mark says the byte order and is dropped.
        if (starts_with(data, 0xFF, 0xFE))
            return utf16_ends_whole(data, false) ? encoding_utf16_le_with_bom : encoding_undefined;
        if (starts_with(data, 0xFE, 0xFF))
            return utf16_ends_whole(data, true) ? encoding_utf16_be_with_bom : encoding_undefined;
        return encoding_undefined;
    }
    default:
        // "UTF-16BE-BOM" and "UTF-8-BOM" name no converter git can open; UTF-8 needs none.
        return encoding_undefined;
    }
}

// Steps after the read; nullopt for a failure that is not cached (a filter error or an exception).
std::optional<object_id> hash_content(substring data, object_store& store, object_cache* lookup,
                                      substring path, const object_id& index_id,
                                      const bound_filter* filter_driver,
                                      character_encoding working_tree_encoding,
                                      uint8_t newline_normalisation) {
    try {
        filter_result filtered;
        if (filter_driver) {
            filtered = apply_single_filter(*filter_driver, filter_driver->driver().clean, path, data);
            if (filtered.has_error)
                return std::nullopt;
            if (filtered.has_output)
                data = substring(filtered.output);
        }

        inline_buffer converted;
        if (working_tree_encoding != encoding_undefined && working_tree_encoding != encoding_utf8) {
            const character_encoding from = conversion_for(data, working_tree_encoding);
            if (from != encoding_undefined && decode_to_utf8(data, from, converted))
                data = converted.view();
        }

        const auto normalisation = static_cast<ostrel::newline_normalisation>(newline_normalisation);
        if (!should_normalise_crlf(data, normalisation, index_id, store, lookup))
            return hash_blob(data.begin, data.length());
        // Only a CR directly before an LF goes: under "text" a lone CR stays, as git keeps it
        // (the automatic kinds never get here with one).
        const size_t length = data.length();
        std::unique_ptr<char[]> copy(new char[length ? length : 1]);
        size_t kept = 0;
        for (size_t i = 0; i < length; ++i) {
            const char c = data.begin[i];
            if (c == '\r' && i + 1 < length && data.begin[i + 1] == '\n')
                continue;
            copy[kept++] = c;
        }
        return hash_blob(copy.get(), kept);
    } catch (...) {
        return std::nullopt;
    }
}

result<mem_region_ptr> read_working_file(file_system& fs, substring work_tree, substring path) {
    try {
        std::string full_path;
        full_path.reserve(work_tree.length() + 1 + path.length());
        full_path.append(work_tree.begin, work_tree.length());
        full_path.push_back('/');
        full_path.append(path.begin, path.length());
        return fs.read_file(substring(full_path), false, read_mode::sequential, size_limit::large_object);
    } catch (...) {
        return ::error(error_kind::unspecified, "Memory allocation failed", source_location::here());
    }
}

// Content git stores byte for byte: no clean filter, no encoding and no line-end conversion.
bool stored_unconverted(const bound_filter* filter_driver, character_encoding working_tree_encoding,
                        uint8_t newline_normalisation) {
    const auto normalisation = static_cast<ostrel::newline_normalisation>(newline_normalisation);
    return !filter_driver &&
           (working_tree_encoding == encoding_undefined || working_tree_encoding == encoding_utf8) &&
           (normalisation == newline_normalisation::none ||
            normalisation == newline_normalisation::text_unset);
}

struct blob_hash_step {
    const uint8_t* data;
    uint64_t size;
    object_id id;
};

void run_blob_hash(void* context) {
    auto* step = static_cast<blob_hash_step*>(context);
    char header[32];
    const int header_length =
        std::snprintf(header, sizeof header, "blob %llu", static_cast<unsigned long long>(step->size));
    hash_state state;
    sha1_init(&state);
    sha1_process(&state, reinterpret_cast<const unsigned char*>(header),
                 static_cast<unsigned long>(header_length + 1));
    sha1_process(&state, step->data, static_cast<unsigned long>(step->size));
    sha1_done(&state, step->id.bytes.data());
}

// The blob id of a file stored unconverted, hashed where it lies: a large file comes back
// mapped, so no copy of it is made whatever its size, and a file cut while it is hashed ends
// the step under the bus-error guard (the zero id: changed).
object_id hash_file_as_stream(file_system& fs, substring work_tree, substring path) {
    std::string full_path = work_tree.to_string();
    full_path.push_back('/');
    full_path.append(path.begin, path.length());
    auto read = fs.read_file(substring(full_path), false, read_mode::mappable, size_limit::none);
    if (!read.ok() || !read.value())
        return object_id{};
    const mem_region& region = *read.value();
    blob_hash_step step{region.data(), region.size(), object_id{}};
    if (!run_mapped_read(region.data(), region.data() + region.size(), run_blob_hash, &step))
        return object_id{};
    return step.id;
}

// A file written within the last seconds can be written again inside the same timestamp tick
// without any change to its stat; remembering its id would hide that edit, so, as git re-checks
// racily clean entries, such a file is hashed again at every scan until it is older.
bool written_too_recently_to_cache(const file_stat& stat) {
    constexpr int64_t racy_window = 2'000'000'000; // ns
    return stat.mtime >= wall_clock_ns() - racy_window;
}

void remember_id(content_cache& cache, const file_stat& stat, substring path, const object_id& id,
                 const object_id& index_id, substring filter, character_encoding working_tree_encoding,
                 uint8_t newline_normalisation);

} // namespace

uint8_t content_normalisation(const path_attributes& attributes) {
    const newline_normalisation n = attributes.newline;
    const bool text_unspecified = n == newline_normalisation::none ||
                                  n == newline_normalisation::autocrlf_true ||
                                  n == newline_normalisation::autocrlf_input;
    if (attributes.eol_attribute && text_unspecified)
        return static_cast<uint8_t>(newline_normalisation::text_set);
    return static_cast<uint8_t>(n);
}

object_id hash_working_file(file_system& fs, object_store& store, object_cache* lookup, substring work_tree,
                            content_cache& cache, const file_stat& stat, substring path,
                            const object_id& index_id, substring filter, const bound_filter* filter_driver,
                            character_encoding working_tree_encoding, uint8_t newline_normalisation) {
    if (auto found = cache.find(path.view()); found != cache.end()) {
        if (entry_still_valid(found->second, stat, index_id, filter, working_tree_encoding,
                              newline_normalisation))
            return found->second.id;
        cache.erase(found);
    }

    // Read into memory, never mapped, while that can be done: another program may cut a working
    // file at any time.
    result<mem_region_ptr> read = read_working_file(fs, work_tree, path);
    const bool link = stat.kind == file_kind::symlink || stat.kind == file_kind::directory_symlink;
    object_id id;
    if (!read.ok() && read.error().is(error_kind::size_limit) && !link &&
        stored_unconverted(filter_driver, working_tree_encoding, newline_normalisation)) {
        // Too large for memory: the id needs no copy of the bytes, so such a file is never
        // reported changed just for its size.
        id = hash_file_as_stream(fs, work_tree, path);
        remember_id(cache, stat, path, id, index_id, filter, working_tree_encoding, newline_normalisation);
        return id;
    }
    if (read.ok() && read.value()) {
        const substring data = read.value()->bytes();
        if (link) {
            // git stores a link's text as it is: no filter, encoding or line-ending change.
            id = hash_blob(data.begin, data.length());
        } else {
            const std::optional<object_id> hashed =
                hash_content(data, store, lookup, path, index_id, filter_driver, working_tree_encoding,
                             newline_normalisation);
            if (!hashed)
                return object_id{};
            id = *hashed;
        }
    }
    remember_id(cache, stat, path, id, index_id, filter, working_tree_encoding, newline_normalisation);
    return id;
}

namespace {

void remember_id(content_cache& cache, const file_stat& stat, substring path, const object_id& id,
                 const object_id& index_id, substring filter, character_encoding working_tree_encoding,
                 uint8_t newline_normalisation) {
    if (written_too_recently_to_cache(stat))
        return;
    try {
        content_cache_entry& entry = cache[path.to_string()];
        entry.stat = stat;
        entry.id = id;
        entry.index_id = index_id;
        entry.filter = filter.to_string();
        entry.working_tree_encoding = working_tree_encoding;
        entry.newline_normalisation = newline_normalisation;
    } catch (...) {
        // Out of memory: the id holds, it is only not remembered.
        if (auto partial = cache.find(path.view()); partial != cache.end())
            cache.erase(partial);
    }
}

} // namespace

} // namespace ostrel
