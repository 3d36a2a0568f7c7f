// The stat digest and the encodings of a change record.
#include "ostrel/status/working_changes.h"

#include "ostrel/attributes/attribute_store.h"

namespace ostrel {

namespace {

// xxHash64's final mixing step: every input bit reaches every output bit.
uint64_t avalanche(uint64_t x) {
    x ^= x >> 33;
    x *= 0xC2B2AE3D27D4EB4FULL;
    x ^= x >> 29;
    x *= 0x165667B19E3779F9ULL;
    x ^= x >> 32;
    return x;
}

} // namespace

uint64_t stat_digest(uint64_t size, int64_t mtime, uint64_t spare) {
    return avalanche(size) ^ avalanche(static_cast<uint64_t>(mtime)) ^ avalanche(spare);
}

character_encoding working_side_encoding(const path_attributes& attributes) {
    if (attributes.working_tree_encoding != encoding_undefined)
        return attributes.working_tree_encoding;
    if (attributes.encoding != encoding_undefined)
        return attributes.encoding;
    return encoding_utf8;
}

character_encoding index_side_encoding(const path_attributes& attributes) {
    if (attributes.working_tree_encoding != encoding_undefined)
        return encoding_utf8;
    if (attributes.encoding != encoding_undefined)
        return attributes.encoding;
    return encoding_utf8;
}

} // namespace ostrel
