// Tree parsing: "<octal mode> <name>\0<20-byte id>" repeated to the end.
#include "ostrel/objects/tree_parser.h"

#include <algorithm>
#include <cstring>

namespace ostrel {

namespace {

// Walks the tree's bytes once, appending one tree_entry for each record. The entries point into
// the content, and object() copies an id out. A bad record clears the vector, so the caller gets
// all entries or none; empty content succeeds with none.
constexpr uint64_t maximum_name_length = 4096;

} // namespace

object_id tree_entry::object() const {
    object_id result;
    std::memcpy(result.bytes.data(), id, object_id_size);
    return result;
}

bool parse_tree(substring content, std::vector<tree_entry>& entries) {
    entries.clear();
    // Only a starting capacity, at a guess of 60 bytes an entry: 600 bytes reserve 11.
    entries.reserve(content.length() / 60 + 1);
    const char* p = content.begin;
    const char* end = content.end;
    while (p < end) {
        tree_entry entry;
        uint32_t mode = 0;
        while (p < end && *p != ' ') {
            if (*p < '0' || *p > '7') {
                entries.clear();
                return false;
            }
            // Each octal digit adds three bits: "100644" becomes 0x81A4. The mask keeps the value
            // within the entry's 16-bit mode.
            mode = ((mode << 3) | uint32_t(*p - '0')) & 0xFFFF;
            ++p;
        }
        if (p == end) {
            entries.clear();
            return false;
        }
        const char* name = p + 1;
        const char* nul = std::find(name, end, '\0');
        // The missing NUL is tested first, because nul + 1 would otherwise point past the end.
        if (nul == end || uint64_t(nul - name) > maximum_name_length ||
            end - (nul + 1) < static_cast<ptrdiff_t>(object_id_size)) {
            entries.clear();
            return false;
        }
        entry.mode = static_cast<uint16_t>(mode);
        entry.name = name;
        entry.name_length = static_cast<uint64_t>(nul - name);
        entry.id = reinterpret_cast<const uint8_t*>(nul + 1);
        entries.push_back(entry);
        p = nul + 1 + object_id_size;
    }
    return true;
}

} // namespace ostrel
