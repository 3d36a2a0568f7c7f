// MD5 digests (RFC 1321) of byte blocks, raw and in lower-case hexadecimal.
#pragma once

#include <cstdint>

// The 16-byte digest of `length` bytes at `data`; a negative length counts as 0.
void md5_digest(const void* data, std::int32_t length, std::uint8_t out[16]);

// The digest as 32 lower-case hexadecimal digits followed by a NUL (33 bytes).
void md5_hex(const void* data, std::int32_t length, char out[33]);
