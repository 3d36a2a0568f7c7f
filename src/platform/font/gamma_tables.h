// Gamma decode/encode tables for blending glyph coverage in linear light.
#pragma once

#include <cstdint>

// decode[i] linearises a channel value, encode[i] returns to the display's gamma.
struct gamma_table_pair {
    std::uint8_t decode[256];
    std::uint8_t encode[256];
};

// decode(i) = min(255, floor(255 (i/255)^g + 0.5)), encode(i) the same with 1/g; i/255 in single
// precision.
void build_gamma_tables(double gamma, gamma_table_pair& out);
