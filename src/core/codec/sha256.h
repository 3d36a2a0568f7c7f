// SHA-256 digests (FIPS 180-4) of byte blocks, raw and in lower-case hexadecimal.
#pragma once

#include <cstdint>

// The 32-byte digest of `length` bytes at `data`.
void sha256_digest(std::uint8_t out[32], const void* data, std::uint64_t length);

// The digest as 64 lower-case hexadecimal digits followed by a NUL (65 bytes).
void sha256_hex(const void* data, std::uint64_t length, char out[65]);
