// Encoding and decoding property-list values, and the plist cache files.
#include "text/syntax/cache/plist_encoding.h"

#include "core/base/log.h"
#include "core/codec/byte_stream.h"
#include "core/fs/file.h"
#include "core/text/inline_buffer.h"
#include "text/syntax/cache/cache_file.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/values/plist_reader.h"
#include "ui/resources/loader/resource_loader.h"

#include <algorithm>
#include <string_view>

namespace {

// The smallest encodings: a value is at least its kind, a dict entry a key length and a kind.
constexpr size_t min_value_size = 4;
constexpr size_t min_entry_size = 8;

// Caps a stored count by the bytes that remain: an array item takes at least 4, so 40 bytes left
// allow at most 10 items, whatever the count says.
uint32_t plist_bounded_count(binary_input_stream& in, size_t min_size) {
    uint32_t count = 0;
    in.read_u32(count);
    return static_cast<uint32_t>(std::min<size_t>(count, in.remaining() / min_size));
}

// A length and that many bytes in the document's arena; a length past the end keeps the bytes
// that remain.
substring read_arena_bytes(binary_input_stream& in, plist_document& document) {
    uint32_t length = 0;
    in.read_u32(length);
    const size_t size = std::min<size_t>(length, in.remaining());
    // The copy is needed because strings in the value must outlive the input: try_read_plist_file
    // decodes from a local payload buffer. The value thus points into document, which has to live
    // as long as the value is used.
    const char* copy = document.arena.copy_c_str(substring(in.cursor, size));
    in.cursor += size;
    return substring(copy, size);
}

void read_value(binary_input_stream& in, plist_value& v, plist_document& document, int depth) {
    // Too short for a kind: the value stays as it was passed in, and the cursor goes to the end so
    // that enclosing arrays and dicts also find nothing more.
    if (in.remaining() < 4) {
        in.cursor = in.end;
        return;
    }
    // Bounds the recursion through nested arrays and dicts. The size of the skipped value is
    // unknown, so its siblings could not be located and the rest of the input is given up.
    if (depth >= plist_binary_max_depth) {
        in.cursor = in.end;
        return;
    }
    uint32_t kind = 0;
    in.read_u32(kind);
    switch (static_cast<plist_kind>(kind)) {
    case plist_kind::none:
        return;
    case plist_kind::array: {
        auto& items = v.payload.emplace<std::vector<plist_value>>();
        items.resize(plist_bounded_count(in, min_value_size));
        for (plist_value& item : items)
            read_value(in, item, document, depth + 1);
        return;
    }
    case plist_kind::dict: {
        auto& dict = v.payload.emplace<plist_dict>();
        const uint32_t count = plist_bounded_count(in, min_entry_size);
        dict.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            const interned_name* key = document.names.intern(read_arena_bytes(in, document));
            bool added = false;
            // The reference from insert stays usable during the nested read, which adds only to
            // dicts inside this member.
            read_value(in, dict.insert(key, added), document, depth + 1);
        }
        return;
    }
    case plist_kind::string:
        v.payload = read_arena_bytes(in, document);
        return;
    case plist_kind::integer: {
        uint32_t number = 0;
        in.read_u32(number);
        v.payload = static_cast<int32_t>(number);
        return;
    }
    case plist_kind::boolean: {
        uint8_t flag = 0;
        in.read_u8(flag);
        v.payload = flag != 0;
        return;
    }
    }
    // Reached only by a kind that none of the cases names, since each case returns; only the kind
    // word has been consumed and the value is unchanged.
    log_stream(__func__, __FILE__, __LINE__) << "Unknown plist type!";
}

} // namespace

void plist_write_binary(binary_output_stream& out, const plist_value& v) {
    // The numeric value of plist_kind is part of the format, so renumbering the enumerators would
    // make existing cache files decode as other types.
    out.write_u32(static_cast<uint32_t>(v.kind()));
    switch (v.kind()) {
    case plist_kind::none:
        return;
    case plist_kind::array: {
        const auto& items = std::get<std::vector<plist_value>>(v.payload);
        out.write_u32(static_cast<uint32_t>(items.size()));
        for (const plist_value& item : items)
            plist_write_binary(out, item);
        return;
    }
    case plist_kind::dict: {
        const auto& dict = std::get<plist_dict>(v.payload);
        out.write_u32(dict.size());
        dict.for_each([&](const interned_name* key, const plist_value& member) {
            // Writes the text of the key, as the interned pointer means nothing in another run;
            // the reader interns the text again in its own document.
            out.write_bytes(key->text());
            plist_write_binary(out, member);
        });
        return;
    }
    case plist_kind::string:
        out.write_bytes(std::get<substring>(v.payload));
        return;
    case plist_kind::integer:
        out.write_u32(static_cast<uint32_t>(std::get<int32_t>(v.payload)));
        return;
    case plist_kind::boolean:
        out.write_u8(std::get<bool>(v.payload) ? 1 : 0);
        return;
    }
}

void plist_read_binary(binary_input_stream& in, plist_value& v, plist_document& document) {
    read_value(in, v, document, 0);
}

std::string plist_cache_path(substring path) {
    constexpr std::string_view packages = "Packages/";
    const std::string_view text = path.view();
    // "Packages/A/x.plist" gives "Cache/A/x.plist.cache"; any other path only gains the suffix, so
    // "Cache/A/x" gives "Cache/A/x.cache".
    if (text.starts_with(packages))
        return "Cache/" + std::string(text.substr(packages.size())) + ".cache";
    return std::string(text) + ".cache";
}

void read_plist_file(resource_loader& loader, substring path, plist_value& out, plist_document& document,
                     bool use_cache) {
    if (try_read_plist_file(loader, path, out, document, use_cache) != read_failure::none)
        throw ParseException("Unable to open " + path.to_string());
}

read_failure try_read_plist_file(resource_loader& loader, substring path, plist_value& out,
                                 plist_document& document, bool use_cache) {
    const std::string cache_path = plist_cache_path(path);
    file_info info;
    if (use_cache) {
        // The stamps are taken before the text is read. If the file changes in between, the cache
        // is written with the older stamps, a later stat no longer matches them and the file is
        // parsed again.
        if (!loader.stat(path, info)) {
            // As a stamp, -1 becomes all bits set; the same values are used again when the cache
            // is written below.
            info.size = -1;
            info.last_write_time = -1;
        }
        inline_buffer payload;
        if (read_cache_file(loader, cache_path, cache_tag_value_tree, static_cast<uint64_t>(info.size),
                            static_cast<uint64_t>(info.last_write_time), payload, cache_read_limit)) {
            binary_input_stream in(payload.data(), payload.data() + payload.size());
            plist_read_binary(in, out, document);
            return read_failure::none;
        }
    }
    inline_buffer text;
    if (const read_failure failure = loader.try_read_file(path, text, cache_read_limit);
        failure != read_failure::none)
        return failure;
    // parse_plist_xml gets a bare pointer with no length, so the text needs a terminator to mark
    // its end.
    text.terminate();
    parse_plist_xml(path, text.data(), out, document);
    if (use_cache) {
        binary_output_stream encoded;
        plist_write_binary(encoded, out);
        // The value is already complete in out, so a cache that cannot be written costs only
        // another parse on the next read.
        write_cache_file(loader, cache_path, cache_tag_value_tree, static_cast<uint64_t>(info.size),
                         static_cast<uint64_t>(info.last_write_time), encoded.data(), encoded.size());
    }
    return read_failure::none;
}
