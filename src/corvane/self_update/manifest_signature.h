// The update manifest's signature: RSASSA-PKCS1-v1_5 with SHA-1 over every file's name and digest.
#pragma once

#include "core/json/json_value.h"
#include "core/text/substring.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The decoding buffers of keys and signatures hold this many bytes.
inline constexpr std::size_t signature_buffer_size = 4096;

// Decodes count bytes from pairs of hexadecimal digits (either case). False, with out undefined,
// when count is over signature_buffer_size, the text is shorter than 2 x count or a digit is not
// hexadecimal. A trailing odd digit is never read.
bool hex_to_bytes(substring text, std::size_t count, std::uint8_t* out);

// The concatenation of every file's "name" and "sha", in array order.
std::string manifest_signed_text(const value& manifest);

// True when signature_hex is a valid signature of message under the key (hexadecimal DER of a
// SubjectPublicKeyInfo or PKCS #1 RSA public key).
bool verify_rsa_sha1_signature(substring message, substring signature_hex, substring key_hex);
bool verify_manifest_signature(const value& manifest, substring public_key_hex);
