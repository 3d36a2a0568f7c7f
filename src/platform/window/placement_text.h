// Inside the platform layer: the fields of a window's placement text, written and read.
#pragma once

#include <optional>
#include <string>

#include "platform/geometry.h"

// The twelve fields in text order. Positions 4 to 7 are pixels; the restored rectangle is DIP.
struct placement_fields {
    int full_screen = 0;
    unsigned flags = 0;
    unsigned show_command = 1;
    long minimized_x = -1;
    long minimized_y = -1;
    long maximized_x = -1;
    long maximized_y = -1;
    long restored_bottom = 0;
    long restored_left = 0;
    long restored_top = 0;
    long restored_right = 0;
    // 32 lower-case hexadecimal digits; zeros when unknown. Empty when an 11-field text was read.
    std::string desktop = std::string(32, '0');
};

// The largest restored-rectangle value read, in DIP either side of zero.
constexpr long placement_limit = 1 << 16;

std::string format_placement_text(const placement_fields& fields);
// Nothing when the text does not convert to exactly 11 or 12 fields, or when its restored rectangle
// is inverted or has a value beyond placement_limit.
std::optional<placement_fields> parse_placement_text(const char* text);

// A restored-rectangle value written to the text: pixels / scale + 0.5 - 2^-52, rounded down.
long placement_dip(double pixels, double scale);
// A restored-rectangle value read from the text: dip * scale + 0.5 - 2^-52, rounded down.
long placement_pixels(double dip, double scale);
