// Base64 with the standard alphabet and without '=' padding.
#pragma once

#include <cstddef>
#include <cstdint>

// 4 characters per 3 bytes, plus 2 for one byte left over and 3 for two.
std::size_t base64_encoded_size(std::size_t n);
// 3 bytes per 4 characters, plus 1 for two characters left over and 2 for three (a single
// character left over carries no whole byte).
std::size_t base64_decoded_size(std::size_t n);

// Writes base64_encoded_size(n) characters and a NUL.
void base64_encode(const void* data, std::size_t n, char* out);

// Writes base64_decoded_size(n) bytes. False at the first character outside the alphabet ('='
// included); bytes already written stay written and are to be discarded.
bool base64_decode(const char* text, std::size_t n, std::uint8_t* out);
