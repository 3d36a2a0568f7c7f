// Blob ids through libtomcrypt's SHA-1.
#include "ostrel/objects/object_hash.h"

#include <cstdio>
#include <tomcrypt.h>

namespace ostrel {

object_id hash_blob(const void* data, size_t size) {
    char header[32];
    const int header_length = std::snprintf(header, sizeof header, "blob %zu", size);
    hash_state state;
    sha1_init(&state);
    // The header's NUL terminator is part of what git hashes.
    sha1_process(&state, reinterpret_cast<const unsigned char*>(header),
                 static_cast<unsigned long>(header_length + 1));
    // sha1_process takes an unsigned long count, which holds any size_t here.
    sha1_process(&state, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    object_id id;
    sha1_done(&state, id.bytes.data());
    return id;
}

} // namespace ostrel
