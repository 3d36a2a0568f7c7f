// Object hashing: the id git gives a blob, computed without writing anything.
#pragma once

#include "ostrel/objects/object_id.h"

#include <cstddef>

namespace ostrel {

// SHA-1 over "blob <size>", a NUL byte, then the bytes: the id `git hash-object` prints.
object_id hash_blob(const void* data, size_t size);

} // namespace ostrel
