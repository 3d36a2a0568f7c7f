// Blob ids through the engine's SHA-1.
#include "ostrel/objects/object_hash.h"
#include "ostrel/objects/sha1.h"

#include <cstdio>

namespace ostrel {

object_id hash_blob(const void* data, size_t size) {
    char header[32];
    const int header_length = std::snprintf(header, sizeof header, "blob %zu", size);
    sha1_hasher hasher;
    // The header's NUL terminator is part of what git hashes.
    hasher.update(header, static_cast<size_t>(header_length) + 1);
    hasher.update(data, size);
    object_id id;
    hasher.finish(id.bytes.data());
    return id;
}

} // namespace ostrel
