// The placement text: twelve comma-separated fields, the restored rectangle in the order bottom,
// left, top, right.
#include "platform/window/placement_text.h"

#include <cmath>
#include <cstdio>

std::string format_placement_text(const placement_fields& f) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%d,%u,%u,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%s", f.full_screen,
                  f.flags, f.show_command, f.minimized_x, f.minimized_y, f.maximized_x, f.maximized_y,
                  f.restored_bottom, f.restored_left, f.restored_top, f.restored_right, f.desktop.c_str());
    return buffer;
}

std::optional<placement_fields> parse_placement_text(const char* text) {
    if (!text || !*text)
        return std::nullopt;
    placement_fields f;
    char desktop[33] = {};
    const int converted =
        std::sscanf(text, "%d,%u,%u,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%32s", &f.full_screen, &f.flags,
                    &f.show_command, &f.minimized_x, &f.minimized_y, &f.maximized_x, &f.maximized_y,
                    &f.restored_bottom, &f.restored_left, &f.restored_top, &f.restored_right, desktop);
    if (converted != 11 && converted != 12)
        return std::nullopt;
    // Our writer never makes an inverted or out-of-range rectangle; one would overflow the pixel
    // arithmetic or ask for a window no screen can hold.
    const auto in_range = [](long v) { return v >= -placement_limit && v <= placement_limit; };
    if (!in_range(f.restored_left) || !in_range(f.restored_top) || !in_range(f.restored_right) ||
        !in_range(f.restored_bottom) || f.restored_right < f.restored_left ||
        f.restored_bottom < f.restored_top)
        return std::nullopt;
    f.desktop = converted == 12 ? desktop : "";
    return f;
}

// Rounded down rather than toward zero: on a monitor left of or above the main one, truncation
// would move the window one pixel at every save and restore.
long placement_dip(double pixels, double scale) {
    return static_cast<long>(std::floor(pixels / scale + 0.5 - 0x1p-52));
}

long placement_pixels(double dip, double scale) {
    return static_cast<long>(std::floor(dip * scale + 0.5 - 0x1p-52));
}
