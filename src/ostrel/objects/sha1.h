// SHA-1 as git uses it for object ids and file checksums: through the processor's SHA
// instructions where it has them (a few times faster than a portable loop, which matters for a
// whole index of a large work tree), else through the portable rounds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrel {

// Trivially destructible, so that it can live in a step run under the bus-error guard.
class sha1_hasher {
public:
    sha1_hasher();
    void update(const void* data, size_t size);
    // The 20-byte digest; the hasher is spent.
    void finish(uint8_t digest[20]);

private:
    uint32_t state_[5];
    uint8_t block_[64];
    size_t buffered_ = 0;
    uint64_t length_ = 0;
};

namespace sha1_detail {

// The compression of whole 64-byte blocks into the state, portable.
void compress_portable(uint32_t state[5], const uint8_t* blocks, size_t count);
// The same through the SHA instructions; false (the state untouched) when the processor has none.
bool compress_with_instructions(uint32_t state[5], const uint8_t* blocks, size_t count);

} // namespace sha1_detail

} // namespace ostrel
