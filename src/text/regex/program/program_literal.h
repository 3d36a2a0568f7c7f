// Recognising programs that match one fixed text, which a byte search finds faster than threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The UTF-8 text code matches when it is nothing but characters from its start followed by a
// match that ends the code; else empty.
std::string program_literal(const std::vector<uint8_t>& code);
