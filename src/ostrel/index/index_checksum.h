// The SHA-1 of a whole file in memory, as the index's trailing checksum is computed: with the
// processor's SHA instructions where it has them (several times faster than the portable code on
// an index of 100,000 entries), else through libtomcrypt.
#pragma once

#include "ostrel/objects/object_id.h"

#include <cstddef>
#include <cstdint>

namespace ostrel {

// The digest of [data, data + size) into out. Reads the bytes once, front to back.
void sha1_of_bytes(const uint8_t* data, size_t size, uint8_t (&out)[object_id_size]);

// Whether sha1_of_bytes uses the processor's instructions on this machine.
bool sha1_uses_processor_instructions();

} // namespace ostrel
