// Packs written byte by byte with their indexes, so that tests can make any order of entries and
// every damaged form: entry headers, offset and reference deltas, 64-bit offsets.
#pragma once

#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <map>
#include <string>
#include <zlib.h>

namespace ostrel_test {

// Encodes pack entries and collects them in one growing byte string, noting where each id starts;
// the index is then computed from those notes. The free functions produce the pieces of an entry,
// and the builder's add methods join them and return the entry's offset, which a later offset
// delta needs as its base.
inline void put_be32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

inline std::string deflated(const std::string& raw) {
    // compressBound gives the worst case; compress then overwrites size with the real length, to
    // which the string is cut.
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             raw.size());
    out.resize(size);
    return out;
}

// The first byte holds the type and the low four size bits; seven-bit groups follow, lowest first,
// with the top bit set while more come. Type 3 with size 100 gives B4 06.
inline std::string entry_header(int type, uint64_t size) {
    std::string out;
    uint8_t byte = static_cast<uint8_t>((type << 4) | (size & 15));
    size >>= 4;
    while (size) {
        out += static_cast<char>(byte | 0x80);
        byte = size & 0x7F;
        size >>= 7;
    }
    out += static_cast<char>(byte);
    return out;
}

// Groups go highest first, and each step subtracts one because a longer form starts where the
// shorter ends: 127 is 7F, 128 is 80 00.
inline std::string offset_encoding(uint64_t distance) {
    std::string out(1, static_cast<char>(distance & 0x7F));
    while (distance >>= 7) {
        --distance;
        out.insert(out.begin(), static_cast<char>(0x80 | (distance & 0x7F)));
    }
    return out;
}

// A pack written entry by entry, with its index; ids are made up, since nothing checks them.
struct pack_builder {
    // The explicit length keeps the zero bytes, so the first entry starts at offset 12.
    std::string bytes = std::string("PACK") + std::string("\0\0\0\2\0\0\0\0", 8);
    std::map<ostrel::object_id, uint64_t> offsets;
    uint32_t large_offset_from = 0xFFFFFFFF; // offsets from here go to the 64-bit table

    // The entry is stored unchecked, so it may be malformed. A repeated id keeps both entries in
    // the pack but indexes the later one.
    uint64_t add_raw(const ostrel::object_id& id, const std::string& entry) {
        const uint64_t offset = bytes.size();
        bytes += entry;
        offsets[id] = offset;
        return offset;
    }
    uint64_t add_object(const ostrel::object_id& id, int type, const std::string& content) {
        return add_raw(id, entry_header(type, content.size()) + deflated(content));
    }
    uint64_t add_offset_delta(const ostrel::object_id& id, uint64_t base_offset, const std::string& delta) {
        // The distance counts back from this entry's own start, so the offset is taken before
        // anything is appended.
        const uint64_t offset = bytes.size();
        return add_raw(id, entry_header(6, delta.size()) + offset_encoding(offset - base_offset) +
                               deflated(delta));
    }
    uint64_t add_reference_delta(const ostrel::object_id& id, const ostrel::object_id& base,
                                 const std::string& delta) {
        return add_raw(id, entry_header(7, delta.size()) +
                               std::string(reinterpret_cast<const char*>(base.bytes.data()), 20) +
                               deflated(delta));
    }
    std::string pack() const { return bytes + std::string(20, '\0'); }
    std::string index() const {
        std::string out("\xff\x74\x4f\x63", 4);
        put_be32(out, 2);
        // Slots are written as running totals: first bytes 1, 1 and 3 give 0, 2, 2, then 3 up to
        // the end.
        uint32_t counts[256] = {};
        for (const auto& [id, offset] : offsets)
            ++counts[id.bytes[0]];
        uint32_t running = 0;
        for (uint32_t count : counts)
            put_be32(out, running += count);
        // The id and offset loops walk the same map, which keeps their rows aligned.
        for (const auto& [id, offset] : offsets)
            out.append(reinterpret_cast<const char*>(id.bytes.data()), 20);
        for (size_t i = 0; i < offsets.size(); ++i)
            put_be32(out, 0);
        std::string large;
        uint32_t large_count = 0;
        for (const auto& [id, offset] : offsets) {
            if (offset >= large_offset_from) {
                // The top bit marks the rest as a row in the 64-bit table: the first large offset
                // is written as 0x80000000, the second as 0x80000001.
                put_be32(out, 0x80000000u | large_count++);
                put_be32(large, static_cast<uint32_t>(offset >> 32));
                put_be32(large, static_cast<uint32_t>(offset));
            } else {
                put_be32(out, static_cast<uint32_t>(offset));
            }
        }
        return out + large + std::string(40, '\0');
    }
};

} // namespace ostrel_test
