// Lower-case hexadecimal text of byte blocks, and back.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes 2n lower-case digits, high nibble first, and a NUL (2n + 1 bytes).
void hex_encode(const void* bytes, std::size_t n, char* out);

// Writes n / 2 bytes, the first digit of each pair being the high nibble; digits of either case.
// False when n is odd or a character is not a hexadecimal digit (the output is then partly
// written and to be discarded).
bool hex_decode(const char* text, std::size_t n, std::uint8_t* out);
