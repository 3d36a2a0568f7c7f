// Gamma tables from an exponent.
#include "platform/font/gamma_tables.h"

#include <algorithm>
#include <cmath>

// Fills both tables in one pass, using the exponent and its inverse, so gamma must not be zero.
void build_gamma_tables(double gamma, gamma_table_pair& out) {
    const double inverse = 1.0 / gamma;
    for (int i = 0; i < 256; ++i) {
        const float fraction = static_cast<float>(i) / 255.0f;
        // Adding 0.5 before the floor rounds to nearest: with gamma 2, 128 gives 64.25 and is
        // stored as 64.
        const double decoded = std::floor(255.0 * std::pow(static_cast<double>(fraction), gamma) + 0.5);
        const double encoded = std::floor(255.0 * std::pow(static_cast<double>(fraction), inverse) + 0.5);
        out.decode[i] = static_cast<std::uint8_t>(std::min(255.0, decoded));
        out.encode[i] = static_cast<std::uint8_t>(std::min(255.0, encoded));
    }
}
